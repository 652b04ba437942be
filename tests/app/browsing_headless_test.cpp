// vesk-headless in the map and immersive scenes, with a fixture server as
// the story server and the place search: the stories' markers, a search,
// the simulated position moved by the location command, and a touch on the
// immersive square opening a story.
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

// Runs the vesk-headless program as a child process against an HTTP server living inside the test,
// and judges it by its exit code, its printed output and the requests the server recorded. SetUp
// writes a configuration that points the program at that server and fills the routes with stories
// built here; Run then writes a script, starts the program through the shell and collects what it
// prints. The routes must be in place before Run, because the program fetches while the script
// plays.
std::string Story(int id, const std::string& title, double lat, double lon) {
    Json attributes = {
        {"title", title}, {"content", "About " + title}, {"latitude", lat}, {"longitude", lon}, {"isPublished", true}};
    return JsonDumpCompact(Json{{"id", id}, {"attributes", attributes}});
}

class BrowsingHeadless : public ::testing::Test {
protected:
    HttpFixtureServer server;
    std::filesystem::path dir;

    void SetUp() override {
        // A random suffix gives each test a directory of its own, so tests running in parallel do
        // not overwrite each other's script or data.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vesk-browsing-" + std::to_string(rd()));
        std::filesystem::create_directories(dir / "data");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the program reads it.
        std::ofstream(dir / "config.json") << JsonDumpCompact(Json{{"story_server_url", server.BaseUrl()},
                                                                   {"story_username", "curator"},
                                                                   {"story_password", "headless-test-password"},
                                                                   {"map_search_url", server.BaseUrl() + "/"},
                                                                   {"map_tile_cache_mb", "0"}});
        server.Route("/api/auth/local", FixtureResponse::Json(R"({"jwt":"headless-test-token","user":{"id":1}})"));
        const std::string list = "{\"data\":[" + Story(2, "The Old Market Square", 44.3895, 8.9832) + "," +
                                 Story(1, "Harbour Lighthouse", 44.393, 8.976) + "]}";
        server.Route("/api/stories", FixtureResponse::Json(list));
        // Answers with a place only if the query starts with the typed words, the space encoded as
        // %20; anything else gets an empty list. A wrongly encoded search therefore shows up as a
        // missing "Place found" line.
        server.Route("/search", [](const RecordedRequest& r) {
            return r.query.starts_with("q=Old%20Harbour&")
                       ? FixtureResponse::Json(R"([{"lat":"44.3925","lon":"8.9768"}])")
                       : FixtureResponse::Json("[]");
        });
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Standard error is merged into the returned text, so usage errors can be looked for in the
    // same string as events and dumps.
    std::string Run(const std::string& script, int& code) {
        std::ofstream(dir / "script.vesk") << script;
        // The fixture's configuration, not the environment's services (the full test run sets them).
        const std::string cmd =
            "env -u VESK_STORY_SERVER_URL -u VESK_STORY_USERNAME -u VESK_STORY_PASSWORD "
            "-u VESK_CONFIG -u VESK_MAP_SEARCH_URL -u VESK_MAP_TILE_URL " +
            std::string(VESK_BINARY_DIR) + "/bin/vesk-headless --data-dir " + (dir / "data").string() + " --config " +
            (dir / "config.json").string() + " --script " + (dir / "script.vesk").string() + " 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        std::array<char, 4096> buf;
        while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        // pclose gives a wait status, not an exit code. A program ended by a signal yields -1,
        // which differs from both the 0 and the 2 the tests expect.
        const int status = pclose(p);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
};

// One run covers both scenes. Each await holds the script until the named object exists, so the
// typing and the touch do not hit a scene still being built.
TEST_F(BrowsingHeadless, MapAndImmersiveScenesRunFromAScript) {
    int code = 0;
    const std::string out = Run(R"(load Map
await PlayerMarker 10
wait 2
location 44.3921 8.9795 3
type SearchPlaceInput Old Harbour
wait 3
dump
load Immersive
await SwitchToHomeScene 10
wait 2
touch 540 1052
wait 0.5
dump
)",
                                code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[scene] Map"), std::string::npos) << out;
    // The leading spaces and the line end pin a whole line of the dump: the marker's depth in the
    // tree as well as its full name.
    EXPECT_NE(out.find("      StoryMarker_The Old Market Square\n"), std::string::npos) << out;
    EXPECT_NE(out.find("      StoryMarker_Harbour Lighthouse\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[info] Place found: Old Harbour (44.3925, 8.9768)"), std::string::npos) << out;
    EXPECT_NE(out.find("[info] Found story: The Old Market Square"), std::string::npos) << out;
    EXPECT_NE(out.find("StoryCardTitle: The Old Market Square"), std::string::npos) << out;
    // Typing the whole phrase must cost a single request. This is an ASSERT because the next line
    // indexes the first one.
    ASSERT_EQ(server.RequestsTo("/search").size(), 1u);
    // A result of 0 means the header begins with the prefix. A missing header becomes an empty
    // string, which fails the comparison instead of throwing.
    EXPECT_EQ(server.RequestsTo("/search")[0].Header("User-Agent").value_or("").rfind("Vesk/", 0), 0u);
}

// A latitude without a longitude is refused with exit code 2, and the message names the script
// line and the expected form.
TEST_F(BrowsingHeadless, LocationNeedsAPlace) {
    int code = 0;
    const std::string out = Run("location 44.39\n", code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("script line 1: usage: location LAT LON [ACCURACY]"), std::string::npos) << out;
}

}  // namespace
}  // namespace vesk
