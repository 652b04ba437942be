#include "platform/engine/deployment_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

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
constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;

void ApplyEnv(const std::string& key, std::string& value) {
    if (const char* env = std::getenv(DeploymentEnvName(key).c_str())) value = env;
}

// Parses the file into `config`. Error texts name the file and the key or
// byte offset only: a parser's own message may quote the text around the
// fault, which can be the password.
std::optional<std::string> ReadFile(const std::string& path, DeploymentConfig& config) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return std::nullopt;  // defaults + environment
    if (!std::filesystem::is_regular_file(status)) return "deployment config " + path + ": not a regular file";
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return "deployment config " + path + ": cannot read: " + ec.message();
    if (size > kMaxFileSize) return "deployment config " + path + ": larger than 1 MiB";

    std::ifstream in(path, std::ios::binary);
    if (!in) return "deployment config " + path + ": cannot open";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return "deployment config " + path + ": read error";

    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::ordered_json::parse_error& e) {
        return "deployment config " + path + ": not valid JSON (at byte " + std::to_string(e.byte) + ")";
    } catch (const std::exception&) {
        return "deployment config " + path + ": not valid JSON";
    }
    if (!json.is_object()) return "deployment config " + path + ": top level is not an object";

    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const auto& value = it.value();
        std::string* field = key == kUrlKey        ? &config.storyServerUrl
                             : key == kUserKey     ? &config.storyUsername
                             : key == kPasswordKey ? &config.storyPassword
                                                   : nullptr;
        if (field) {
            if (!value.is_string()) return "deployment config " + path + ": \"" + key + "\" is not a string";
            *field = value.get<std::string>();
        } else {
            config.extra[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
    return std::nullopt;
}

}  // namespace

std::string DeploymentEnvName(const std::string& key) {
    std::string name = "VESK_";
    for (char c : key) {
        if (c >= 'a' && c <= 'z') name += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        else name += '_';
    }
    return name;
}

std::optional<std::string> LoadDeploymentConfig(const std::string& path) {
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

const std::string& DefaultStoryServerUrl() { return Current().storyServerUrl; }

std::string DeploymentValue(const std::string& key, const std::string& fallback) {
    const auto& extra = Current().extra;
    auto it = extra.find(key);
    return it == extra.end() ? fallback : it->second;
}

}  // namespace vesk
