#include "support/story_server.h"

#include <chrono>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "platform/net/http_client.h"

namespace vesk::test {
using namespace std::chrono_literals;

std::string DeploymentConfigPath() {
    const char* env = std::getenv("VESK_CONFIG");
    return env && *env ? env : std::string(VESK_SOURCE_DIR) + "/config/deployment.json";
}

bool StoryServerAnswers(const std::string& baseUrl) {
    // The label selects the tests of a run beside a story server (scripts/test.sh):
    // a test that needs the server but is not labelled so would be left out there.
    const char* label = std::getenv("VESK_TEST_LABEL");
    if (label && std::string(label) != "server") {
        ADD_FAILURE() << "this test needs the story server but has the ctest label '" << label
                      << "': name its suite ...OnTheStoryServer or put it in tests/integration (tests/CMakeLists.txt)";
        std::exit(1);  // not a skip: the skip that follows would hide the failure from ctest
    }
    HttpClient client;
    std::optional<HttpResponse> result;
    client.Start({"GET", baseUrl + "/_health", {}, ""}, [&](HttpResponse&& r) { result = std::move(r); });
    const auto giveUp = std::chrono::steady_clock::now() + 3s;
    while (!result && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        if (!result) client.Wait(20ms);
    }
    return result && result->ok;
}

}  // namespace vesk::test
