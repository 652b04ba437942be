// Deployment values: the file, environment overrides, a missing file and a
// broken one, and that the password never shows in an error.
#include "platform/engine/deployment_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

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
        for (const char* name : {"VESK_STORY_SERVER_URL", "VESK_STORY_USERNAME", "VESK_STORY_PASSWORD",
                                 "VESK_CAPTURE_SERVER_URL", "VESK_MAP_TOP"})
            SetEnv(name, std::nullopt);
    }
    void TearDown() override {
        for (auto it = env_.rbegin(); it != env_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void SetEnv(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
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
        R"({"story_password": "s3cret-pass)",                    // cut short inside the password
        R"({"story_password": s3cret-pass})",                    // unquoted: a parser would quote it back
        R"(["story_password", "s3cret-pass"])",                  // not an object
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
    const std::string deep = R"({"story_username": "u", "corners": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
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
