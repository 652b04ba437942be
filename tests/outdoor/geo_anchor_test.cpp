// A story's geographic place as texts, the turn of a hosted anchor and the
// accuracy readout.
#include "outdoor/geo_anchor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ar_stories/kg_node.h"

namespace vesk {
namespace {

// The number follows its mark directly, sign included, so a negative longitude reads "Lon-3.25"
// and a negative zero keeps its sign as "Lat-0".
TEST(GeoAnchorID, EachNumberInTheShortestTextOfItsWidth) {
    struct Case {
        float latitude, longitude;
        double altitude;
        const char* id;
    } cases[] = {
        {10.5f, -3.25f, 100, "Lat10.5Lon-3.25Alt100"},
        // The latitude was narrowed to 32 bits; the altitude keeps 64.
        {static_cast<float>(10.123456789), 20.25f, 52.300000001, "Lat10.123457Lon20.25Alt52.300000001"},
        {44.39123f, 8.980497f, 20, "Lat44.39123Lon8.980497Alt20"},
        {-0.0f, 0.0f, -12.5, "Lat-0Lon0Alt-12.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGeoAnchorID(c.latitude, c.longitude, c.altitude), c.id);
    // The argument's type decides the digits: a float gets the shortest text that reads back as
    // the same float, a double the shortest for 64 bits. Widening a latitude to double before the
    // call would print more digits than the identifier has.
    EXPECT_EQ(FormatStoredCoordinate(static_cast<float>(10.123456789)), "10.123457");
    EXPECT_EQ(FormatStoredCoordinate(52.300000001), "52.300000001");
}

TEST(StoredCoordinate, ReadAsA32BitFloatWithAPointOnly) {
    // The expected values are widened from float literals where the number has no exact 32-bit
    // form: 52.3f is about 52.2999992 as a double, so a plain 52.3 would not compare equal.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"10.5", 10.5},
        {"-3.25", -3.25},
        {" 52.3 ", static_cast<double>(52.3f)},
        {"10.123456789", static_cast<double>(10.123456789f)},  // about 10.12346
        {"1e2", 100.0},
        {"100", 100.0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"10,5", std::nullopt},  // a comma is no decimal separator, whatever the locale
        {"10.5N", std::nullopt},
        {"1e39", std::nullopt},  // beyond a float
        {"nan", std::nullopt},
    };
    // Comparing the optionals keeps an unreadable text apart from a coordinate of 0, which is a
    // valid place.
    for (const auto& [text, value] : cases) EXPECT_EQ(ReadStoredCoordinate(text), value) << "'" << text << "'";
}

TEST(StoredGeoPlace, OnlyAnIdentifierWithLatAndThreeNumbersThatRead) {
    struct Case {
        const char* anchorId;
        const char *latitude, *longitude, *altitude;
        bool placed;
    } cases[] = {
        {"Lat10.5Lon-3.25Alt100", "10.5", "-3.25", "100", true},
        // The identifier marks the kind of anchor; the place is the story's coordinates.
        {"Lat1e2Lon0Alt0", "44.39", "8.98", "3", true},
        {"LatLonAlt", "44.39", "8.98", "3", true},
        {"Lat 10,5Lon 3,25Alt 100", "10,5", "3,25", "100", false},
        {"ua-7c1e0b6a2f9d4e18b3c5a0d2e4f6a8b1", "44.39", "8.98", "3", false},  // an indoor cloud anchor
        {"", "44.39", "8.98", "3", false},
        {"lat10Lon1Alt1", "10", "1", "1", false},  // the mark is case-sensitive
        {"Lat10Lon1Alt1", "", "1", "1", false},
        {"Lat10Lon1Alt1", "10", "1", "", false},
        {"Lat10Lon1Alt1", "10", "east", "1", false},
    };
    for (const Case& c : cases) {
        // A new node for each case, so that no text of the case before can fill a gap.
        KGNode node;
        node.anchor_id = c.anchorId;
        node.anchor_lat = c.latitude;
        node.anchor_lon = c.longitude;
        node.anchor_alt = c.altitude;
        EXPECT_EQ(StoredGeoPlace(node).has_value(), c.placed) << c.anchorId << " " << c.latitude;
    }
    KGNode node;
    node.anchor_id = "Lat10.5Lon20.25Alt52.3";
    node.anchor_lat = "10.5";
    node.anchor_lon = "20.25";
    node.anchor_alt = "52.3";
    const auto place = StoredGeoPlace(node);
    ASSERT_TRUE(place);
    // 10.5 and 20.25 are exact in binary and come back unchanged, while 52.3 below is narrowed: a
    // stored altitude is read at 32 bits too, although the identifier is written with 64.
    EXPECT_EQ(place->latitude, 10.5);
    EXPECT_EQ(place->longitude, 20.25);
    EXPECT_EQ(place->altitude, static_cast<double>(52.3f));
}

// The expected turn is 180 minus the heading, with no wrapping into a range: heading 200 gives
// -20, heading -90 gives 270.
TEST(HostedAnchorRotation, TurnsByOneHundredEightyLessTheHeadingAboutUp) {
    struct Case {
        double heading;
        float turn;  // degrees about +Y
    } cases[] = {{0, 180}, {90, 90}, {200, -20}, {-90, 270}};
    for (const Case& c : cases) {
        const Quat q = HostedAnchorRotation(c.heading);
        const float r = c.turn * kDegToRad;
        // A positive turn about +Y takes +Z towards +X.
        const Vec3 forward = q * Vec3(0, 0, 1), expected(std::sin(r), 0, std::cos(r));
        // Directions are compared instead of quaternions, because q and -q are the same turn. For
        // heading 90 the turn is 90 degrees and +Z ends on +X, (1, 0, 0); for heading 0 it ends on
        // -Z.
        EXPECT_NEAR(forward.x, expected.x, 1e-6f) << c.heading;
        EXPECT_NEAR(forward.z, expected.z, 1e-6f) << c.heading;
        // An unmoved up vector rules out any tilt, which the x and z of the forward vector alone
        // would not show for certain.
        EXPECT_NEAR(glm::length(q * Vec3(0, 1, 0) - Vec3(0, 1, 0)), 0, 1e-6f) << "up stays up";
    }
}

// The last case fixes the rounding: 10.006 becomes 10.01, and 359.96 becomes 360.0 without
// wrapping to 0.0. The text has no line break at its end.
TEST(AccuracyReadout, SixTwoAndOneDecimalsOnThreeLines) {
    struct Case {
        double horizontal, vertical, yaw;
        const char* text;
    } cases[] = {
        {1.5, 2, 12.34, "Horizontal Accuracy: 1.500000m\nVertical Accuracy: 2.00m\nOrientation Yaw Accuracy: 12.3°"},
        {0, 0, 0, "Horizontal Accuracy: 0.000000m\nVertical Accuracy: 0.00m\nOrientation Yaw Accuracy: 0.0°"},
        {0.1234567, 10.006, 359.96,
         "Horizontal Accuracy: 0.123457m\nVertical Accuracy: 10.01m\nOrientation Yaw Accuracy: 360.0°"},
    };
    for (const Case& c : cases) {
        GeospatialPose pose;
        pose.horizontalAccuracy = c.horizontal;
        pose.verticalAccuracy = c.vertical;
        pose.orientationYawAccuracy = c.yaw;
        EXPECT_EQ(AccuracyReadout(pose), c.text);
    }
}

}  // namespace
}  // namespace vesk
