// Deployment values: the file, environment overrides, a missing file and a
// broken one, and that the password never shows in an error.
#include "platform/engine/deployment_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Clears the overriding variables for the test and puts back the
// environment afterwards.
class DeploymentConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vesk-deploy-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The test run exports some of them (the stand-ins' addresses).
        for (std::string_view key : kDeploymentKeys) SetEnv(DeploymentEnvName(std::string(key)), std::nullopt);
        for (const char* name : {"VESK_MAP_TOP", "VESK_NOT_A_KEY"}) SetEnv(name, std::nullopt);
    }
    void TearDown() override {
        for (auto it = env_.rbegin(); it != env_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void SetEnv(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::string WriteFile(const std::string& text) {
        auto path = (dir_ / "deployment.json").string();
        std::ofstream(path) << text;
        return path;
    }

    fs::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> env_;
};

constexpr const char* kFile = R"({
  "story_server_url": "http://10.0.0.9:60000",
  "story_username": "curator",
  "story_password": "s3cret-pass",
  "capture_server_url": "http://10.0.0.9:5000",
  "map_top": 44.5
})";

TEST_F(DeploymentConfigTest, ReadsTheFile) {
    auto loaded = LoadDeploymentConfig(WriteFile(kFile));
    ASSERT_TRUE(loaded) << loaded.error();
    const auto& config = *loaded;
    EXPECT_EQ(config.storyServerUrl, "http://10.0.0.9:60000");
    EXPECT_EQ(config.storyUsername, "curator");
    EXPECT_EQ(config.storyPassword, "s3cret-pass");
    EXPECT_EQ(config.Value("capture_server_url", "none"), "http://10.0.0.9:5000");
    EXPECT_EQ(config.Value("map_top", "none"), "44.5");
    EXPECT_EQ(config.Value("tile_server_url", "http://fallback"), "http://fallback");
}

TEST_F(DeploymentConfigTest, EnvironmentOverridesTheFile) {
    SetEnv("VESK_STORY_SERVER_URL", "http://127.0.0.1:61000");
    SetEnv("VESK_STORY_PASSWORD", "from-env");
    SetEnv("VESK_CAPTURE_SERVER_URL", "http://127.0.0.1:5001");
    auto loaded = LoadDeploymentConfig(WriteFile(kFile));
    ASSERT_TRUE(loaded) << loaded.error();
    const auto& config = *loaded;
    EXPECT_EQ(config.storyServerUrl, "http://127.0.0.1:61000");
    EXPECT_EQ(config.storyUsername, "curator");
    EXPECT_EQ(config.storyPassword, "from-env");
    EXPECT_EQ(config.Value("capture_server_url", ""), "http://127.0.0.1:5001");
    EXPECT_EQ(DeploymentEnvName("tile-server.url"), "VESK_TILE_SERVER_URL");
}

// Which variables count: those of the keys the app reads, whether or not
// the file names them, and those of any other key the file holds.
TEST_F(DeploymentConfigTest, OverridesApplyToKnownKeysAndKeysOfTheFile) {
    struct Case {
        const char* what;
        const char* variable;
        const char* value;
        const char* key;
        const char* expected;  // Value(key, "fallback")
    };
    const Case cases[] = {
        {"a known key in the file", "VESK_CAPTURE_SERVER_URL", "http://127.0.0.1:5001", "capture_server_url",
         "http://127.0.0.1:5001"},
        {"a known key the file leaves out", "VESK_MAP_TILE_URL", "http://127.0.0.1:62381/{z}/{x}/{y}.png",
         "map_tile_url", "http://127.0.0.1:62381/{z}/{x}/{y}.png"},
        {"a known key left out, set empty", "VESK_MAP_SEARCH_URL", "", "map_search_url", ""},
        {"a known key left out, not set", "VESK_NOT_A_KEY", "x", "map_tile_cache_mb", "fallback"},
        {"another key of the file", "VESK_MAP_TOP", "44.6", "map_top", "44.6"},
        {"a key neither known nor in the file", "VESK_NOT_A_KEY", "x", "not_a_key", "fallback"},
    };
    const std::string path = WriteFile(kFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEnv(c.variable, std::string(c.value));
        auto loaded = LoadDeploymentConfig(path);
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(loaded->Value(c.key, "fallback"), c.expected);
        SetEnv(c.variable, std::nullopt);
    }
    // The story server's login, left out of the file.
    SetEnv("VESK_STORY_PASSWORD", "from-env");
    auto loaded = LoadDeploymentConfig(WriteFile(R"({"story_username": "curator"})"));
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->storyPassword, "from-env");
    EXPECT_FALSE(loaded->extra.count("not_a_key"));
}

TEST_F(DeploymentConfigTest, MissingFileGivesDefaultsAndEnvironment) {
    SetEnv("VESK_STORY_USERNAME", "env-user");
    auto loaded = LoadDeploymentConfig((dir_ / "absent.json").string());
    ASSERT_TRUE(loaded) << loaded.error();
    const auto& config = *loaded;
    EXPECT_EQ(config.storyServerUrl, "http://127.0.0.1:60000");
    EXPECT_EQ(config.storyUsername, "env-user");
    EXPECT_EQ(config.storyPassword, "");
    EXPECT_TRUE(config.extra.empty());
}

TEST_F(DeploymentConfigTest, BrokenFileIsAnErrorWithoutItsValues) {
    const char* cases[] = {
        R"({"story_password": "s3cret-pass)",                               // cut short inside the password
        R"({"story_password": s3cret-pass})",                               // unquoted: a parser would quote it back
        R"(["story_password", "s3cret-pass"])",                             // not an object
        R"({"story_server_url": 60000, "story_password": "s3cret-pass"})",  // not a string
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto loaded = LoadDeploymentConfig(WriteFile(text));
        ASSERT_FALSE(loaded);
        const std::string& error = loaded.error();
        EXPECT_NE(error.find("deployment.json"), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    EXPECT_FALSE(LoadDeploymentConfig(dir_.string()));  // a directory is not a config file
}

// Two files of at most 1 MiB that the library's own reader could not take:
// nesting 100000 deep crashed the app on the stack while the value was
// written back as text, and 90000 members took it 20 s to read (each new
// member was compared with all before it).
TEST_F(DeploymentConfigTest, DeepOrWideFilesAreReadOrRefusedAtOnce) {
    const std::string deep =
        R"({"story_username": "u", "corners": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    auto refused = LoadDeploymentConfig(WriteFile(deep));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("not valid JSON"), std::string::npos) << refused.error();

    std::string wide = R"({"story_username": "u")";
    for (int i = 0; i < 90000; ++i) wide += ",\"k" + std::to_string(i) + "\":1";
    wide += "}";
    ASSERT_LE(wide.size(), 1024u * 1024);
    auto loaded = LoadDeploymentConfig(WriteFile(wide));
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->extra.size(), 90000u);
    EXPECT_EQ(loaded->Value("k89999", ""), "1");
}

TEST_F(DeploymentConfigTest, RepositoryConfigLoads) {
    auto loaded = LoadDeploymentConfig(VESK_SOURCE_DIR "/config/deployment.json");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_FALSE(loaded->storyServerUrl.empty());
    EXPECT_FALSE(loaded->storyUsername.empty());
}

}  // namespace
}  // namespace vesk
