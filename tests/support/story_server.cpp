/*
 * Gives tests that use a live story server its configuration path, a reachability check and a
 * curator sign-in. TestCurator looks for credentials in the environment and then in the JSON
 * configuration; ExportTestCurator puts them into the environment, and SignInAsCurator types them
 * into the app's Settings scene. Nothing is cached, so each call reads its sources again.
 */
#include "support/story_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/engine/scene.h"
#include "platform/net/http_client.h"
#include "platform/net/json_util.h"
#include "support/test_app.h"

namespace vesk::test {
using namespace std::chrono_literals;

std::string DeploymentConfigPath() {
    const char* env = std::getenv("VESK_CONFIG");
    // An empty VESK_CONFIG counts as unset.
    return env && *env ? env : std::string(VESK_SOURCE_DIR) + "/config/deployment.json";
}

bool StoryServerAnswers(const std::string& baseUrl) {
    // The label selects the tests of a run beside a story server (scripts/test.sh):
    // a test that needs the server but is not labelled so would be left out there.
    const char* label = std::getenv("VESK_TEST_LABEL");
    // An unset label passes, so the check only ends a run that carries a label other than
    // "server".
    if (label && std::string(label) != "server") {
        ADD_FAILURE() << "this test needs the story server but has the ctest label '" << label
                      << "': name its suite ...OnTheStoryServer or put it in tests/integration (tests/CMakeLists.txt)";
        std::exit(1);  // not a skip: the skip that follows would hide the failure from ctest
    }
    HttpClient client;
    std::optional<HttpResponse> result;
    client.Start({HttpMethod::Get, baseUrl + "/_health", {}, ""}, [&](HttpResponse&& r) { result = std::move(r); });
    const auto giveUp = std::chrono::steady_clock::now() + 3s;
    while (!result && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        if (!result) client.Wait(20ms);
    }
    return result && result->ok;
}

// Returns the first complete pair, so a name from one source is never joined with a password from
// another. An empty variable makes its prefix incomplete.
CuratorCredentials TestCurator() {
    CuratorCredentials out;
    for (const char* prefix : {"VESK_TEST_CURATOR_", "VESK_APP_CURATOR_"}) {
        const char* user = std::getenv((std::string(prefix) + "USERNAME").c_str());
        const char* password = std::getenv((std::string(prefix) + "PASSWORD").c_str());
        if (user && *user && password && *password) return {user, password};
    }
    std::ifstream file(DeploymentConfigPath());
    std::stringstream text;
    text << file.rdbuf();
    const std::optional<Json> config = ParseJson(text.str());
    // When the configuration does not parse, every key yields nullopt and the function ends with
    // two empty strings.
    const auto key = [&](const char* name) { return config ? JsonString(JsonGet(*config, name)) : std::nullopt; };
    if (auto u = key("app_curator_username"), p = key("app_curator_password"); u && p) return {*u, *p};
    return {key("story_username").value_or(""), key("story_password").value_or("")};
}

// A variable that already exists keeps its value, even an empty one, because overwrite is 0.
// Processes started afterwards inherit the result.
void ExportTestCurator() {
    const CuratorCredentials curator = TestCurator();
    ::setenv("VESK_TEST_CURATOR_USERNAME", curator.username.c_str(), /*overwrite=*/0);
    ::setenv("VESK_TEST_CURATOR_PASSWORD", curator.password.c_str(), /*overwrite=*/0);
}

bool SignInAsCurator(TestApp& app, std::string* status) {
    const CuratorCredentials curator = TestCurator();
    app.Load("Settings");
    app.Type("curatorIdentifier", curator.username);
    app.Type("curatorPassword", curator.password);
    app.Press("curatorSignIn");
    // Assigned inside the predicate, so after a timeout it still holds the last text seen. Only
    // the two final wordings end the wait early; any other status text keeps it going.
    std::string shown;
    app.RunUntil(
        [&] {
            shown = app.TextOf("curatorStatus");
            return shown.starts_with("Signed in") || shown.starts_with("Sign-in failed");
        },
        20.0);
    // Filled in on failure too, so a test can print why the sign-in did not succeed.
    if (status) *status = shown;
    return shown.starts_with("Signed in");
}

}  // namespace vesk::test
