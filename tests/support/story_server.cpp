#include "support/story_server.h"

#include <chrono>
#include <optional>

#include "platform/net/http_client.h"

namespace vesk::test {
using namespace std::chrono_literals;

std::string DeploymentConfigPath() {
    const char* env = std::getenv("VESK_CONFIG");
    return env && *env ? env : std::string(VESK_SOURCE_DIR) + "/config/deployment.json";
}

bool StoryServerAnswers(const std::string& baseUrl) {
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

}  // namespace vesk::test
