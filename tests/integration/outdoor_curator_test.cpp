// The outdoor scene against the real story server, in vesk-headless
// processes, both ways: a story the server holds with a geospatial anchor
// identifier is placed where its latitude, longitude and altitude lie in the
// square of tests/e2e/outdoor_world.json; tests/e2e/outdoor_curator.vesk
// then gives it a new place (a tap on the ground, the move tool dragged,
// host, choose, save), the server holds the new place and identifier, the
// same run places the story there at its next pass, and so does a later
// process.
//
// Needs the server (see story_server_test.cpp); the story is created by
// tests/e2e/outdoor_story.py at a random place far from every other.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "platform/engine/deployment_config.h"
#include "platform/engine/text_format.h"
#include "platform/net/json_util.h"
#include "support/shell_command.h"
#include "support/story_server.h"

namespace vesk {
namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};

// Every geospatial anchor a run made: "[anchor] geospatial created #N at LAT LON ALT (x, y, z)".
std::vector<std::pair<std::string, Vec>> GeospatialAnchors(const std::string& out) {
    std::vector<std::pair<std::string, Vec>> found;
    const std::regex line(R"(\[anchor\] geospatial created #\d+ at (\S+ \S+ \S+) \(([-\d.]+), ([-\d.]+), ([-\d.]+)\))");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        found.push_back({(*it)[1], {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
    return found;
}

double Distance(Vec a, Vec b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

class OutdoorCuratorOnTheStoryServer : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        auto deployment = LoadDeploymentConfig(test::DeploymentConfigPath());
        if (!deployment) GTEST_SKIP() << "deployment config: " << deployment.error();
        const std::string base = deployment->storyServerUrl;
        if (!test::StoryServerAnswers(base)) VESK_SKIP_WITHOUT_STORY_SERVER("no story server answers at " << base);
        test::ExportTestCurator();  // the scripts sign in as the curator
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vesk-outdoor-curator-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    static std::string Source(const std::string& path) { return std::string(VESK_SOURCE_DIR) + "/" + path; }
    test::CommandResult Story(const std::string& args) {
        return test::RunCommand("python3 " + Source("tests/e2e/outdoor_story.py") + " " + args + " 2>" +
                                (dir / "py.err").string());
    }
    test::CommandResult Headless(const std::string& dataDir, const std::string& script) {
        const auto file = dir / ("script" + std::to_string(++scripts_) + ".vesk");
        std::ofstream(file) << script;
        return test::RunCommand(std::string(VESK_BINARY_DIR) + "/bin/vesk-headless --config " +
                                test::DeploymentConfigPath() + " --data-dir " + (dir / dataDir).string() + " --world " +
                                (dir / "world.json").string() + " --script " + file.string() + " 2>&1");
    }

private:
    int scripts_ = 0;
};

TEST_F(OutdoorCuratorOnTheStoryServer, PlacesAStoryAtItsStoredPlaceAndSavesTheNewPlaceACuratorGivesIt) {
    // 3 m ahead (north) of the camera's start and 1.5 m up: at the camera's eye height.
    const test::CommandResult created =
        Story("create " + Source("tests/e2e/outdoor_world.json") + " " + (dir / "world.json").string() + " 3 0 1.5");
    ASSERT_EQ(created.code, 0) << created.out;
    std::istringstream fields(created.out);
    std::string story, lat, lon, alt;
    fields >> story >> lat >> lon >> alt;
    ASSERT_FALSE(alt.empty()) << created.out;

    std::ifstream script(Source("tests/e2e/outdoor_curator.vesk"));
    const test::CommandResult curator = Headless("data", std::string(std::istreambuf_iterator<char>(script), {}));
    ASSERT_EQ(curator.code, 0) << curator.out;
    const auto anchors = GeospatialAnchors(curator.out);
    // The stored place, the hosted one, and the story placed at it after the save.
    ASSERT_EQ(anchors.size(), 3u) << curator.out;
    // Its coordinates are 32-bit floats: within a fifth of a metre of the point they were made for.
    EXPECT_LT(Distance(anchors[0].second, {0, 1.5, 3}), 0.25) << anchors[0].first;
    EXPECT_EQ(anchors[0].first.substr(0, anchors[0].first.find(' ')), FormatFixed(std::stof(lat), 7))
        << "the stored latitude, read as a float";
    EXPECT_NE(curator.out.find("[object] created MoveTool at (0.00, 0.00, 1.50)"), std::string::npos) << curator.out;
    EXPECT_LT(Distance(anchors[1].second, {0.3, 0, 1.5}), 0.01) << "dragged 0.3 m along x: " << anchors[1].first;
    // Placed again from the server's numbers: within the 32-bit narrowing of
    // latitude and longitude (a fifth of a metre where the story lies).
    EXPECT_LT(Distance(anchors[2].second, anchors[1].second), 0.25) << anchors[2].first;

    const test::CommandResult shown = Story("show " + story);
    ASSERT_EQ(shown.code, 0) << shown.out;
    const std::optional<Json> attributes = ParseJson(shown.out);
    ASSERT_TRUE(attributes) << shown.out;
    const std::string id = (*attributes)["anchor_id"].get<std::string>();
    const std::smatch parts = [&] {
        std::smatch m;
        std::regex_match(id, m, std::regex(R"(Lat(\S+)Lon(\S+)Alt(\S+))"));
        return m;
    }();
    ASSERT_EQ(parts.size(), 4u) << id;
    EXPECT_NE(id, "Lat" + lat + "Lon" + lon + "Alt" + alt) << "the new place replaced the old";
    // The stored numbers are those of the identifier, and read back as the same floats.
    EXPECT_EQ(static_cast<float>((*attributes)["latitude"].get<double>()), std::stof(parts[1]));
    EXPECT_EQ(static_cast<float>((*attributes)["longitude"].get<double>()), std::stof(parts[2]));
    EXPECT_NEAR((*attributes)["altitude"].get<double>(), std::stod(parts[3]), 1e-9);
    EXPECT_EQ((*attributes)["object_transform"], Json::parse(R"([{"x":0,"y":0,"z":0}])"));

    // A later process on another device places the story at its new point.
    const test::CommandResult later = Headless("fresh", "load Outdoor\nawait HotspotObject0 20\nwait 0.2\n");
    ASSERT_EQ(later.code, 0) << later.out;
    const auto again = GeospatialAnchors(later.out);
    ASSERT_EQ(again.size(), 1u) << later.out;
    EXPECT_LT(Distance(again[0].second, anchors[2].second), 1e-6) << again[0].first;
}

}  // namespace
}  // namespace vesk
