#pragma once
// Deployment values: the story server's address and login, and other
// addresses of a deployment. They come from a JSON file with environment
// overrides, never from the code. The password is never logged or printed.
// Each engine holds the configuration of its app (Engine::deployment()).
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/result.h"

namespace vesk {

// The story server's address when a deployment sets none.
inline constexpr const char* kDefaultStoryServerUrl = "http://127.0.0.1:60000";

struct DeploymentConfig {
    std::string storyServerUrl = kDefaultStoryServerUrl;
    std::string storyUsername;
    std::string storyPassword;
    // Every other top-level value of the file, by key: strings as they are,
    // other JSON values as their compact JSON text.
    std::map<std::string, std::string> extra;

    // The value of `key` among the other values, or `fallback` when there is none.
    std::string Value(const std::string& key, const std::string& fallback) const;
};

// Every key the app reads. Its VESK_<KEY> variable sets it also when the file
// leaves it out; a variable of a key that is neither here nor in the file
// is not read (VESK_CONFIG, VESK_ASSETS and the test run's own variables
// share the prefix). A key a subsystem adds joins this list.
inline constexpr std::array<std::string_view, 14> kDeploymentKeys = {
    "story_server_url",  "story_username",    "story_password",       "map_search_url",     "map_tile_url",
    "map_tile_requests", "map_tile_cache_mb", "map_tile_attribution", "capture_server_url", "fixed_latitude",
    "fixed_longitude",   "fixed_altitude",    "fixed_heading",        "hide_curator_tools",
};

// Reads {"story_server_url", "story_username", "story_password", other keys}
// from `path`, then applies the environment: VESK_<KEY> (upper case,
// characters other than letters and digits as '_', so VESK_STORY_PASSWORD)
// for each key of kDeploymentKeys and each other key of the file. A missing
// file means defaults plus environment. The error never holds any value of
// the file.
Result<DeploymentConfig> LoadDeploymentConfig(const std::string& path);

// The file's part of LoadDeploymentConfig: the configuration a text holds,
// without the environment. `source` names the file in error texts.
Result<DeploymentConfig> ParseDeploymentConfig(std::string_view text, const std::string& source);

// The environment variable that overrides `key`: "VESK_" + KEY.
std::string DeploymentEnvName(const std::string& key);

}  // namespace vesk
