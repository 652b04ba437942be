/*
 * Holds the one current deployment config and fills it from a JSON file and the environment.
 * LoadDeploymentConfig builds a separate config, parses the file into it, lets environment
 * variables override the values, and only then moves it into the shared object behind Current().
 * The accessors read that object without a lock, so loading or setting must not run alongside
 * them.
 */
#include "platform/deployment_config.h"

#include <cstdlib>
#include <utility>

#include "platform/file_io.h"
#include "platform/json_util.h"

namespace vesk {
namespace {

DeploymentConfig& Current() {
    static DeploymentConfig config;
    return config;
}

// The three keys with fields of their own.
constexpr const char* kUrlKey = "story_server_url";
constexpr const char* kUserKey = "story_username";
constexpr const char* kPasswordKey = "story_password";

// Deployment files are a few lines; anything larger is not one.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

// A variable that is set but empty still replaces the value; only an unset one leaves it alone.
void ApplyEnv(const std::string& key, std::string& value) {
    if (const char* env = std::getenv(DeploymentEnvName(key).c_str())) value = env;
}

// Error texts name the file and the key only: a parser's own message may
// quote the text around the fault, which can be the password.
std::optional<std::string> ReadFile(const std::string& path, DeploymentConfig& config) {
    FileRead file = ReadFileBounded(path, kMaxFileSize);
    switch (file.status) {
        // Extra keys are known only from the file, so without one the environment can set just the
        // three fixed keys.
        case FileRead::Status::Missing: return std::nullopt;  // defaults + environment
        case FileRead::Status::TooLarge: return "deployment config " + path + ": larger than 1 MiB";
        case FileRead::Status::Unreadable: return "deployment config " + path + ": cannot read: " + file.error;
        case FileRead::Status::Ok: break;
    }
    return ParseDeploymentConfig(file.bytes, path, config);
}

}  // namespace

// Maps byte by byte: "map.url-2" becomes "VESK_MAP_URL_2". Different keys can share a variable, as
// "a.b" and "a-b" do, and a multi-byte UTF-8 character gives one '_' per byte.
std::string DeploymentEnvName(const std::string& key) {
    std::string name = "VESK_";
    for (char c : key) {
        if (c >= 'a' && c <= 'z') name += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        else name += '_';
    }
    return name;
}

// Writes into `config` as it goes, so an error may leave it partly filled; keys absent from the
// text keep the values it came with.
std::optional<std::string> ParseDeploymentConfig(std::string_view text, const std::string& source,
                                                 DeploymentConfig& config) {
    // The app's own reader: linear in the size of the text, nesting bounded.
    std::optional<Json> json = ParseJson(text);
    if (!json) return "deployment config " + source + ": not valid JSON";
    if (!json->is_object()) return "deployment config " + source + ": top level is not an object";

    for (const auto& [key, value] : json->items()) {
        std::string* field = key == kUrlKey        ? &config.storyServerUrl
                             : key == kUserKey     ? &config.storyUsername
                             : key == kPasswordKey ? &config.storyPassword
                                                   : nullptr;
        if (field) {
            if (!value.is_string()) return "deployment config " + source + ": \"" + key + "\" is not a string";
            *field = value.get<std::string>();
        } else {
            // A number 8080 is stored as "8080" and true as "true", so readers of extra values
            // handle text only.
            config.extra[key] = value.is_string() ? value.get<std::string>() : JsonDumpCompact(value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> LoadDeploymentConfig(const std::string& path) {
    // Working on a local copy is what keeps the current config intact when reading fails.
    DeploymentConfig config;
    if (auto error = ReadFile(path, config)) return error;
    ApplyEnv(kUrlKey, config.storyServerUrl);
    ApplyEnv(kUserKey, config.storyUsername);
    ApplyEnv(kPasswordKey, config.storyPassword);
    for (auto& [key, value] : config.extra) ApplyEnv(key, value);
    Current() = std::move(config);
    return std::nullopt;
}

const DeploymentConfig& CurrentDeploymentConfig() { return Current(); }

void SetDeploymentConfig(DeploymentConfig config) { Current() = std::move(config); }

// The reference points into the current config, so its text changes with the next load or set;
// copy it to keep it.
const std::string& DefaultStoryServerUrl() { return Current().storyServerUrl; }

std::string DeploymentValue(const std::string& key, const std::string& fallback) {
    const auto& extra = Current().extra;
    auto it = extra.find(key);
    return it == extra.end() ? fallback : it->second;
}

}  // namespace vesk
