#pragma once
// Integration tests need the real story server. Without one they are skipped,
// unless VESK_REQUIRE_STORY_SERVER=1 (the full test run sets it after starting
// the server), in which case a missing server fails the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vesk::test {

class TestApp;

// The deployment configuration the tests read: $VESK_CONFIG, else the repository's.
std::string DeploymentConfigPath();

// Whether the story server's health check answers within a few seconds.
bool StoryServerAnswers(const std::string& baseUrl);

// The curator account the tests write with: $VESK_TEST_CURATOR_USERNAME and
// $VESK_TEST_CURATOR_PASSWORD (scripts/test.sh exports them), else the
// deployment's overrides $VESK_APP_CURATOR_USERNAME / _PASSWORD, else the
// deployment config's app_curator_username / app_curator_password, else its
// story_username / story_password (a server from before the roles).
struct CuratorCredentials {
    std::string username;
    std::string password;
};
CuratorCredentials TestCurator();

// Signs `app` in as that curator through the settings scene (its fields and
// its Sign in button), for the server address in the app's settings file.
// The app's scenes must be registered. Returns whether it signed in; the
// status line's text is in `status`.
bool SignInAsCurator(TestApp& app, std::string* status = nullptr);
// Puts TestCurator() into VESK_TEST_CURATOR_USERNAME / _PASSWORD where they
// are unset, for the programs a test starts (their scripts type them).
void ExportTestCurator();

inline bool StoryServerRequired() {
    const char* v = std::getenv("VESK_REQUIRE_STORY_SERVER");
    return v && std::string(v) == "1";
}

}  // namespace vesk::test

// Use in SetUp or a test body when the server is not there.
#define VESK_SKIP_WITHOUT_STORY_SERVER(message)                           \
    do {                                                                  \
        if (::vesk::test::StoryServerRequired()) GTEST_FAIL() << message; \
        GTEST_SKIP() << message;                                          \
    } while (0)
