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
Status ReadFile(const std::string& path, DeploymentConfig& config) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return {};  // defaults + environment
    if (!std::filesystem::is_regular_file(status)) return Fail("deployment config " + path + ": not a regular file");
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return Fail("deployment config " + path + ": cannot read: " + ec.message());
    if (size > kMaxFileSize) return Fail("deployment config " + path + ": larger than 1 MiB");

    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("deployment config " + path + ": cannot open");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail("deployment config " + path + ": read error");

    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::ordered_json::parse_error& e) {
        return Fail("deployment config " + path + ": not valid JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const std::exception&) {
        return Fail("deployment config " + path + ": not valid JSON");
    }
    if (!json.is_object()) return Fail("deployment config " + path + ": top level is not an object");

    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const auto& value = it.value();
        std::string* field = key == kUrlKey        ? &config.storyServerUrl
                             : key == kUserKey     ? &config.storyUsername
                             : key == kPasswordKey ? &config.storyPassword
                                                   : nullptr;
        if (field) {
            if (!value.is_string()) return Fail("deployment config " + path + ": \"" + key + "\" is not a string");
            *field = value.get<std::string>();
        } else {
            config.extra[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
    return {};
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

Result<DeploymentConfig> LoadDeploymentConfig(const std::string& path) {
    DeploymentConfig config;
    if (Status read = ReadFile(path, config); !read) return Fail(read.error());
    ApplyEnv(kUrlKey, config.storyServerUrl);
    ApplyEnv(kUserKey, config.storyUsername);
    ApplyEnv(kPasswordKey, config.storyPassword);
    for (auto& [key, value] : config.extra) ApplyEnv(key, value);
    return config;
}

std::string DeploymentConfig::Value(const std::string& key, const std::string& fallback) const {
    auto it = extra.find(key);
    return it == extra.end() ? fallback : it->second;
}

}  // namespace vesk
