// The curator's flow of the indoor scene against the real story server, in
// vesk-headless processes: tests/e2e/indoor_curator.vesk hosts a cloud
// anchor on the floor of tests/e2e/indoor_world.json, drags the move tool
// and saves both into a story of the test's own; the server then holds them,
// and a second process with the same data directory resolves the anchor from
// the persisted store and shows the story there, while one with a fresh data
// directory cannot.
//
// Needs the server (see story_server_test.cpp); the story is created by
// tests/e2e/indoor_story.py at a random place far from every other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "platform/engine/deployment_config.h"
#include "platform/net/json_util.h"
#include "support/shell_command.h"
#include "support/story_server.h"

namespace vesk {
namespace {

using ProcessResult = test::CommandResult;

class IndoorCuratorOnTheStoryServer : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        auto deployment = LoadDeploymentConfig(test::DeploymentConfigPath());
        if (!deployment) GTEST_SKIP() << "deployment config: " << deployment.error();
        const std::string base = deployment->storyServerUrl;
        if (!test::StoryServerAnswers(base)) VESK_SKIP_WITHOUT_STORY_SERVER("no story server answers at " << base);
        test::ExportTestCurator();  // the scripts sign in as the curator
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vesk-indoor-curator-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    static ProcessResult Shell(const std::string& command) { return test::RunCommand(command); }
    static std::string Source(const std::string& path) { return std::string(VESK_SOURCE_DIR) + "/" + path; }
    ProcessResult Story(const std::string& args) {
        return Shell("python3 " + Source("tests/e2e/indoor_story.py") + " " + args + " 2>" + (dir / "py.err").string());
    }
    ProcessResult Headless(const std::string& dataDir, const std::string& script) {
        const auto file = dir / ("script" + std::to_string(++scripts_) + ".vesk");
        std::ofstream(file) << script;
        return Shell(std::string(VESK_BINARY_DIR) + "/bin/vesk-headless --config " + test::DeploymentConfigPath() +
                     " --data-dir " + (dir / dataDir).string() + " --world " + (dir / "world.json").string() +
                     " --script " + file.string() + " 2>&1");
    }

private:
    int scripts_ = 0;
};

TEST_F(IndoorCuratorOnTheStoryServer, SavesTheHostedAnchorAndALaterProcessResolvesItFromTheSameDataDirectory) {
    const ProcessResult created =
        Story("create " + Source("tests/e2e/indoor_world.json") + " " + (dir / "world.json").string());
    ASSERT_EQ(created.code, 0) << created.out;
    const std::string story = created.out.substr(0, created.out.find_first_of("\r\n"));

    std::ifstream script(Source("tests/e2e/indoor_curator.vesk"));
    const ProcessResult curator = Headless("data", std::string(std::istreambuf_iterator<char>(script), {}));
    ASSERT_EQ(curator.code, 0) << curator.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(curator.out, m, std::regex(R"(\[anchor\] cloud hosted (\S+) at)"))) << curator.out;
    const std::string hosted = m[1];
    EXPECT_NE(curator.out.find("[object] created HotspotObject0 at (0.00, 0.00, 1.80)"), std::string::npos)
        << curator.out;

    // The server holds the anchor, the offset dragged 0.3 m along x stored as
    // (-z, y, -x), and the device's place at the world's origin.
    const ProcessResult shown = Story("show " + story);
    ASSERT_EQ(shown.code, 0) << shown.out;
    const std::optional<Json> attributes = ParseJson(shown.out);
    ASSERT_TRUE(attributes) << shown.out;
    EXPECT_EQ((*attributes)["anchor_id"], hosted);
    const Json& t = (*attributes)["object_transform"][0];
    EXPECT_NEAR(t["x"].get<double>(), 0, 1e-4);
    EXPECT_NEAR(t["y"].get<double>(), 0, 1e-4);
    EXPECT_NEAR(t["z"].get<double>(), -0.3, 1e-4);
    std::ifstream worldFile(dir / "world.json");
    const Json world = ParseJson(std::string(std::istreambuf_iterator<char>(worldFile), {})).value_or(Json::object());
    EXPECT_NEAR((*attributes)["latitude"].get<double>(), world["origin"]["latitude"].get<double>(), 1e-4);
    EXPECT_NEAR((*attributes)["longitude"].get<double>(), world["origin"]["longitude"].get<double>(), 1e-4);

    // A later process with the same data directory: resolved from the persisted store.
    const ProcessResult later = Headless("data", "load Indoor\nawait HotspotObject0 20\nwait 0.2\n");
    ASSERT_EQ(later.code, 0) << later.out;
    EXPECT_NE(later.out.find("[anchor] cloud resolved " + hosted + " at (0.00, 0.00, 1.50)"), std::string::npos)
        << later.out;
    EXPECT_NE(later.out.find("[object] created HotspotObject0 at (0.00, 0.00, 1.80)"), std::string::npos);

    // Another device (a fresh data directory) knows no such anchor: it keeps asking, nothing shows.
    const ProcessResult elsewhere = Headless("fresh", "load Indoor\nwait 5\n");
    ASSERT_EQ(elsewhere.code, 0) << elsewhere.out;
    EXPECT_NE(elsewhere.out.find("[anchor] cloud failed ErrorCloudIdNotFound resolving " + hosted), std::string::npos)
        << elsewhere.out;
    EXPECT_EQ(elsewhere.out.find("created HotspotObject0"), std::string::npos);
}

}  // namespace
}  // namespace vesk
