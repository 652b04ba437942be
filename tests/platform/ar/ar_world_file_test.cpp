// The simulated world's file: the defaults, a full file, and clear errors
// that name the file and the member at fault.
#include <gtest/gtest.h>

#include "platform/sim/sim_ar_world_file.h"

namespace vesk {
namespace {

// Turns JSON texts into world descriptions and checks either the values read or the error given in
// their place. The result of ParseSimARWorld tests as true when it holds a world; otherwise
// error() gives a message with the file name passed in and the path of the member at fault, such
// as 'planes[0].size'. The text is parsed from memory, so the name is just a label there, while
// LoadSimARWorld takes the path of a file to open. The default world is checked on its own,
// without any JSON.
TEST(SimARWorldFile, DefaultWorldStandsAtTheMapsDefaultPlace) {
    SimARWorldDesc w = DefaultSimARWorld();
    EXPECT_DOUBLE_EQ(w.latitude, 44.39123);
    EXPECT_DOUBLE_EQ(w.longitude, 8.980497);
    // Stops the test before the indexing below if a plane is missing.
    ASSERT_EQ(w.planes.size(), 2u);
    EXPECT_EQ(w.planes[0].name, "floor");
    EXPECT_EQ(w.planes[1].name, "wall");
    // The wall faces -Z, back towards a viewer who looks along +Z.
    EXPECT_FLOAT_EQ(w.planes[1].normal.z, -1);
}

TEST(SimARWorldFile, ReadsEveryMember) {
    // The two planes use the two ways to give an outline: the first a polygon, with no normal, the
    // second a size, with no name. Most values differ from one another, so a member read into the
    // wrong field tends to show.
    const char* text = R"({
      "origin": {"latitude": 45.5, "longitude": -73.25, "altitude": 30, "heading": 90},
      "camera": {"position": [1, 1.6, -2], "yaw": 45, "pitch": 10, "field_of_view": 70},
      "planes": [{"name": "table", "center": [0, 0.75, 1], "polygon": [[0, 0], [1, 0], [0, 1]]},
                 {"center": [0, 1, 3], "normal": [0, 0, -2], "size": [2, 2]}],
      "feature_points": [[0, 1, 2]], "feature_point_spacing": 0,
      "detection": {"range": 5, "seconds": 1}, "session": {"start_seconds": 2},
      "cloud": {"host_seconds": 3, "resolve_seconds": 4, "store": "anchors.json"},
      "geospatial": {"tracking_seconds": 5, "horizontal_accuracy": 0.5, "vertical_accuracy": 1, "yaw_accuracy": 2},
      "location": {"start_seconds": 1.5, "accuracy": 3}, "camera_image": {"width": 320, "height": 240},
      "faults": {"session_state": "NeedsInstall", "host_error": "ErrorInternal", "resolve_error": "ErrorNotAuthorized",
                 "anchor_attach": "fail", "geospatial_support": "Unknown", "earth_tracking": "Limited",
                 "location": "failed", "camera_image": "none"},
      "comment": "members the simulation does not know are ignored"
    })";
    auto w = ParseSimARWorld(text, "room.json");
    // The checks below reach through w, which needs a world to be there.
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(w->heading, 90);
    EXPECT_FLOAT_EQ(w->cameraPosition.y, 1.6f);
    EXPECT_FLOAT_EQ(w->fieldOfView, 70);
    ASSERT_EQ(w->planes.size(), 2u);
    EXPECT_EQ(w->planes[0].polygon.size(), 3u);
    // A plane without a name is called "plane" and its index counted from 0, so the second one is
    // plane1.
    EXPECT_EQ(w->planes[1].name, "plane1");
    EXPECT_FLOAT_EQ(w->planes[1].normal.z, -1);  // normalised
    // A size is turned into a rectangle, so 2 x 2 gives four corners.
    EXPECT_EQ(w->planes[1].polygon.size(), 4u);
    EXPECT_EQ(w->featurePoints.size(), 1u);
    EXPECT_EQ(w->cloudStoreFile, "anchors.json");
    EXPECT_EQ(w->imageWidth, 320);
    EXPECT_EQ(w->faults.sessionState, ARSessionState::NeedsInstall);
    EXPECT_EQ(w->faults.resolveError, CloudAnchorState::ErrorNotAuthorized);
    // Each of these switches has its own word in the file: "fail" for the anchor, "failed" for the
    // location and "none" for the picture.
    EXPECT_TRUE(w->faults.anchorAttachFails && w->faults.locationFails && w->faults.noCameraImage);
    EXPECT_EQ(w->faults.geospatialSupport, FeatureSupported::Unknown);
}

// Each text breaks one rule, often just past its limit: latitude 91 where 90 is the most, or a
// polygon of two points where three are needed. Paths count list entries from 0, as in
// 'planes[0]'.
TEST(SimARWorldFile, ErrorsNameTheFileAndTheMember) {
    struct Case {
        const char* text;
        // A part of the message, not the whole of it, so the wording around it may change without
        // breaking the test.
        const char* mention;
    } cases[] = {
        {"{ not json", "is not valid JSON"},
        {"[1, 2]", "must hold a JSON object"},
        {R"({"origin": {"latitude": 91}})", "'origin.latitude' must lie between -90 and 90"},
        {R"({"origin": 5})", "'origin' must be an object"},
        {R"({"camera": {"position": [1, 2]}})", "'camera.position' must be an array of 3 numbers"},
        {R"({"planes": {}})", "'planes' must be an array"},
        {R"({"planes": [{"center": [0, 0, 0]}]})", "'planes[0]' needs a size"},
        {R"({"planes": [{"size": [1, -1]}]})", "'planes[0].size' must be two positive numbers"},
        {R"({"planes": [{"polygon": [[0, 0], [1, 0]]}]})", "'planes[0].polygon' must be an array of 3"},
        {R"({"planes": [{"size": [1, 1], "normal": [0, 0, 0]}]})", "'planes[0].normal' must not be the zero vector"},
        {R"({"planes": [{"size": [1, 1], "name": 3}]})", "'planes[0].name' must be a text"},
        {R"({"cloud": {"store": "../../etc/passwd"}})", "'cloud.store' must be a plain file name"},
        {R"({"faults": {"host_error": "Success"}})", "'faults.host_error' is not a cloud-anchor error state"},
        {R"({"faults": {"session_state": "Broken"}})", "'faults.session_state' is not a session state"},
        {R"({"camera_image": {"width": 100000}})", "'camera_image.width' must lie between 1 and 4096"},
    };
    for (const Case& c : cases) {
        // All cases share the checks below, so the trace tells which text failed.
        SCOPED_TRACE(c.text);
        auto w = ParseSimARWorld(c.text, "bad.json");
        EXPECT_FALSE(w);
        const std::string& error = w.error();
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
    // A file that cannot be opened has to give an error with its path, not fall back to the
    // default world.
    auto missing = LoadSimARWorld("/nonexistent/world.json");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error().find("/nonexistent/world.json"), std::string::npos);
}

}  // namespace
}  // namespace vesk
