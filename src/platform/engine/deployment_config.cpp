#include "platform/engine/deployment_config.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/engine/file_io.h"

namespace vesk {
namespace {

// The three keys with fields of their own.
constexpr const char* kUrlKey = "story_server_url";
constexpr const char* kUserKey = "story_username";
constexpr const char* kPasswordKey = "story_password";

// Deployment files are a few lines; anything larger is not one.
constexpr std::size_t kMaxFileSize = 1024 * 1024;
constexpr int kMaxDepth = 64;

void ApplyEnv(const std::string& key, std::string& value) {
    if (const char* env = std::getenv(DeploymentEnvName(key).c_str())) value = env;
}

// Bracket depth outside strings, checked before parsing: writing a value
// back as text recurses once per level.
bool NestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::string DeploymentEnvName(const std::string& key) {
    std::string name = "VESK_";
    for (char c : key) {
        if (c >= 'a' && c <= 'z')
            name += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            name += c;
        else
            name += '_';
    }
    return name;
}

// Error texts name the file and the key only: a parser's own message may
// quote the text around the fault, which can be the password.
Result<DeploymentConfig> ParseDeploymentConfig(std::string_view text, const std::string& source) {
    const std::string where = "deployment config " + source + ": ";
    // Objects as sorted maps, not in file order: an ordered object compares
    // each new member with all before it, which made a file of 90000 members
    // take 20 s (other values' texts therefore list their members sorted).
    if (!NestingWithin(text, kMaxDepth)) return Fail(where + "not valid JSON");
    nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return Fail(where + "not valid JSON");
    if (!json.is_object()) return Fail(where + "top level is not an object");

    DeploymentConfig config;
    for (const auto& [key, value] : json.items()) {
        std::string* field = key == kUrlKey        ? &config.storyServerUrl
                             : key == kUserKey     ? &config.storyUsername
                             : key == kPasswordKey ? &config.storyPassword
                                                   : nullptr;
        if (field) {
            if (!value.is_string()) return Fail(where + "\"" + key + "\" is not a string");
            *field = value.get<std::string>();
        } else {
            config.extra[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
    return config;
}

Result<DeploymentConfig> LoadDeploymentConfig(const std::string& path) {
    auto file = ReadFileBounded(path, kMaxFileSize);
    if (!file) return Fail("deployment config " + path + ": " + file.error());
    // A missing file means the defaults, then the environment.
    Result<DeploymentConfig> parsed = *file ? ParseDeploymentConfig(**file, path) : DeploymentConfig{};
    if (!parsed) return parsed;
    DeploymentConfig config = std::move(*parsed);
    ApplyEnv(kUrlKey, config.storyServerUrl);
    ApplyEnv(kUserKey, config.storyUsername);
    ApplyEnv(kPasswordKey, config.storyPassword);
    for (auto& [key, value] : config.extra) ApplyEnv(key, value);
    // A key the app knows, left out of the file, still takes its variable.
    for (std::string_view known : kDeploymentKeys) {
        const std::string key(known);
        if (key == kUrlKey || key == kUserKey || key == kPasswordKey || config.extra.count(key)) continue;
        if (const char* env = std::getenv(DeploymentEnvName(key).c_str())) config.extra[key] = env;
    }
    return config;
}

std::string DeploymentConfig::Value(const std::string& key, const std::string& fallback) const {
    auto it = extra.find(key);
    return it == extra.end() ? fallback : it->second;
}

}  // namespace vesk
