#pragma once
// Deployment values: the story server's address and login, and other
// addresses of a deployment. They come from a JSON file with environment
// overrides, never from the code. The password is never logged or printed.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct DeploymentConfig {
    std::string storyServerUrl = "http://127.0.0.1:60000";
    std::string storyUsername;
    std::string storyPassword;
    // Every other top-level value of the file, by key: strings as they are,
    // other JSON values as their compact JSON text.
    std::map<std::string, std::string> extra;
};

// Reads {"story_server_url", "story_username", "story_password", other keys}
// from `path`, then applies the environment: VESK_STORY_SERVER_URL,
// VESK_STORY_USERNAME, VESK_STORY_PASSWORD, and VESK_<KEY> for each other key
// of the file (upper case, characters other than letters and digits as '_').
// A missing file means defaults plus environment. On success the result
// becomes the current config and nullopt is returned; on error the current
// config is left as it was and the error is returned as text (never holding
// any value of the file).
std::optional<std::string> LoadDeploymentConfig(const std::string& path);

// The file's part of LoadDeploymentConfig: reads the text into `config`
// (no environment). `source` names the file in error texts.
std::optional<std::string> ParseDeploymentConfig(std::string_view text, const std::string& source,
                                                 DeploymentConfig& config);

const DeploymentConfig& CurrentDeploymentConfig();
void SetDeploymentConfig(DeploymentConfig config);

// The story server's base URL: CurrentDeploymentConfig().storyServerUrl.
const std::string& DefaultStoryServerUrl();

// The value of `key` among the other values, or `fallback` when there is none.
std::string DeploymentValue(const std::string& key, const std::string& fallback);

// The environment variable that overrides `key`: "VESK_" + KEY.
std::string DeploymentEnvName(const std::string& key);

}  // namespace vesk
