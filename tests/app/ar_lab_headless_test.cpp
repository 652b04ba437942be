// vesk-headless with a simulated AR world: the ARLab scene fetches the
// stories around the world's geographic origin from a fixture story server,
// builds the node table with neighbours, shows a hotspot per story; a tap
// unfolds the icons, an icon opens a related story, read more its story tab.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/net/json_util.h"
#include "support/http_fixture.h"

namespace vesk {
namespace {

std::string Story(int id, const std::string& title, const std::string& tag) {
    Json attributes = {{"title", title},
                       {"content", "About " + title},
                       {"latitude", 45.5},
                       {"longitude", -73.6},
                       {"altitude", 30},
                       {"anchor_id", "0"},
                       {"tag", tag},
                       {"isPublished", true},
                       {"object_transform", Json::array({{{"x", 0}, {"y", 0}, {"z", 0}}})}};
    return JsonDumpCompact(Json{{"id", id}, {"attributes", attributes}});
}

class ARLabHeadless : public ::testing::Test {
protected:
    HttpFixtureServer server;
    std::filesystem::path dir;

    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vesk-arlab-" + std::to_string(rd()));
        std::filesystem::create_directories(dir / "data");
        std::ofstream(dir / "config.json") << JsonDumpCompact(Json{{"story_server_url", server.BaseUrl()},
                                                                   {"story_username", "curator"},
                                                                   {"story_password", "headless-test-password"}});
        // A room in Montreal whose +Z axis points east.
        std::ofstream(dir / "world.json") << R"({
          "origin": {"latitude": 45.5, "longitude": -73.6, "altitude": 30, "heading": 90},
          "camera": {"position": [0, 1.6, 0], "yaw": 0, "pitch": 0},
          "planes": [{"name": "floor", "center": [0, 0, 2], "size": [6, 6]}]
        })";
        server.Route("/api/auth/local", FixtureResponse::Json(R"({"jwt":"headless-test-token","user":{"id":1}})"));
        const std::string list = "{\"data\":[" + Story(1, "Old Port", "place") + "," +
                                 Story(2, "Bonsecours Market", "place") + "," + Story(3, "Habitat", "buildings") + "]}";
        server.Route("/api/stories", [list](const RecordedRequest&) { return FixtureResponse::Json(list); });
        server.Route("/api/stories/*", [](const RecordedRequest& r) {
            const std::string id = r.path.substr(std::string("/api/stories/").size());
            return FixtureResponse::Json(
                "{\"data\":" + Story(std::stoi(id), "S" + id, id == "3" ? "buildings" : "place") + "}");
        });
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::pair<int, std::string> Run(const std::string& args, const std::string& script) {
        std::ofstream(dir / "script.vesk") << script;
        // The fixture's configuration, not the environment's story server (the full test run sets one).
        std::string cmd = "env -u VESK_STORY_SERVER_URL -u VESK_STORY_USERNAME -u VESK_STORY_PASSWORD -u VESK_CONFIG " +
                          std::string(VESK_BINARY_DIR) + "/bin/vesk-headless --data-dir " + (dir / "data").string() +
                          " --config " + (dir / "config.json").string() + " --script " +
                          (dir / "script.vesk").string() + " " + args + " 2>" + (dir / "stderr.txt").string();
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        std::array<char, 4096> buf;
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        int status = pclose(p);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
    std::string Stderr() {
        std::ifstream f(dir / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// Hotspots stand 2 m ahead, 0.3 m below the eye, 1 m apart: with three
// stories, node 1 is straight ahead at (0, 1.3, 2). Its first icon unfolds
// straight above it, 0.18 m higher at 2.02 m: 150 pixels up the 1920-pixel screen.
TEST_F(ARLabHeadless, HotspotTapIconAndReadMore) {
    const auto [code, out] = Run("--world " + (dir / "world.json").string(),
                                 "load ARLab\n"
                                 "wait 3\n"
                                 "camera look 0 1.3 2\n"
                                 "wait 0.1\n"
                                 "touch 540 960\n"
                                 "wait 0.5\n"
                                 "dump\n"
                                 "touch 540 1110\n"
                                 "wait 0.3\n"
                                 "press HotspotReadMoreButton\n"
                                 "wait 0.3\n"
                                 "dump\n");
    ASSERT_EQ(code, 0) << Stderr() << out;
    EXPECT_NE(out.find("[object] created HotspotObject0 at (-1.00, 1.30, 2.00)"), std::string::npos) << out;
    EXPECT_NE(out.find("[object] created HotspotObject1 at (0.00, 1.30, 2.00)"), std::string::npos);
    EXPECT_NE(out.find("[object] created HotspotObject2 at (1.00, 1.30, 2.00)"), std::string::npos);
    EXPECT_NE(out.find("[object] created BinocularsModel at (0.00, 1.40, 2.00)"), std::string::npos);
    // "Processing data." gives way to what there is to try once the hotspots stand.
    const auto processing = out.find("[snackbar] Processing data.");
    ASSERT_NE(processing, std::string::npos) << out;
    EXPECT_NE(out.find("[snackbar] 3 stories nearby: tap a hotspot to read one.", processing), std::string::npos)
        << out;
    const auto firstDump = out.find("InfoParentTitle: Bonsecours Market");
    ASSERT_NE(firstDump, std::string::npos) << out;
    // The first related story of story 2 (the server's tag search gives all three).
    EXPECT_NE(out.find("InfoParentTitle: Old Port", firstDump), std::string::npos) << out;
    EXPECT_NE(out.find("InfoTabTitle: Old Port", firstDump), std::string::npos) << out;

    // The stories were asked for around the world's origin, from its first location fix.
    auto queries = server.RequestsTo("/api/stories");
    ASSERT_FALSE(queries.empty());
    EXPECT_NE(queries[0].query.find("45.49"), std::string::npos) << queries[0].query;
    EXPECT_NE(queries[0].query.find("-73.6"), std::string::npos) << queries[0].query;
}

// Place a local anchor on the floor, host it, and resolve it in a later run
// of the same data directory, at the same place.
TEST_F(ARLabHeadless, AnchorHostedInOneRunResolvesInTheNext) {
    const std::string world = "--world " + (dir / "world.json").string();
    // 200 pixels above the bottom edge the view meets the floor 3.5 m ahead.
    const auto [code, out] = Run(world, "load ARLab\nwait 2\ntouch 540 200\nwait 0.5\npress HostButton\nwait 3\n");
    ASSERT_EQ(code, 0) << Stderr() << out;
    EXPECT_NE(out.find("[anchor] local created #"), std::string::npos) << out;
    EXPECT_NE(out.find(" at (0.00, 0.00, 3.50) on floor"), std::string::npos) << out;
    EXPECT_NE(out.find("[object] created AnchorMarker at (0.00, 0.00, 3.50)"), std::string::npos);
    EXPECT_NE(out.find("[anchor] cloud hosting #"), std::string::npos);
    const auto hosted = out.find("[anchor] cloud hosted ua-");
    ASSERT_NE(hosted, std::string::npos) << out;
    const std::string id = out.substr(hosted + 22, 35);

    const auto [code2, out2] = Run(world, "load ARLab\nwait 0.5\npress ResolveButton\nwait 2\n");
    ASSERT_EQ(code2, 0) << Stderr() << out2;
    EXPECT_NE(out2.find("[anchor] cloud resolving " + id), std::string::npos) << out2;
    EXPECT_NE(out2.find("[anchor] cloud resolved " + id + " at (0.00, 0.00, 3.50)"), std::string::npos) << out2;
    EXPECT_NE(out2.find("[object] created ResolvedMarker at (0.00, 0.00, 3.50)"), std::string::npos);

    // A resolve of an identifier the service does not know ends in its error state.
    std::filesystem::remove(dir / "data" / "sim_cloud_anchors.json");
    const auto [code3, out3] = Run(world, "load ARLab\nwait 0.5\npress ResolveButton\nwait 2\n");
    ASSERT_EQ(code3, 0) << Stderr();
    EXPECT_NE(out3.find("[anchor] cloud failed ErrorCloudIdNotFound resolving " + id), std::string::npos) << out3;
    EXPECT_NE(out3.find("Resolving failed: ErrorCloudIdNotFound"), std::string::npos);
}

TEST_F(ARLabHeadless, ABrokenWorldFileOrCommandIsAClearError) {
    std::ofstream(dir / "broken.json") << R"({"planes": [{"center": [0, 0]}]})";
    auto [code, out] = Run("--world " + (dir / "broken.json").string(), "wait 1\n");
    EXPECT_EQ(code, 2);
    EXPECT_NE(Stderr().find((dir / "broken.json").string()), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find("planes[0].center"), std::string::npos) << Stderr();

    auto [missingCode, missingOut] = Run("--world " + (dir / "nowhere.json").string(), "wait 1\n");
    EXPECT_EQ(missingCode, 2);
    EXPECT_NE(Stderr().find("nowhere.json"), std::string::npos);

    for (const char* script : {"camera at 1 2 3\n", "camera fly 1 2\n", "drag 1 2 3 4\n", "drag 1 2 3 4 -1\n"}) {
        auto [c, o] = Run("", script);
        EXPECT_EQ(c, 2) << script;
        EXPECT_NE(Stderr().find("script line 1"), std::string::npos) << script << Stderr();
    }
}

}  // namespace
}  // namespace vesk
