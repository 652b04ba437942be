#pragma once
// Integration tests need the real story server. Without one they are skipped,
// unless VESK_REQUIRE_STORY_SERVER=1 (the full test run sets it after starting
// the server), in which case a missing server fails the test.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace vesk::test {

// The deployment configuration the tests read: $VESK_CONFIG, else the repository's.
std::string DeploymentConfigPath();

// Whether the story server's health check answers within a few seconds.
bool StoryServerAnswers(const std::string& baseUrl);

inline bool StoryServerRequired() {
    const char* v = std::getenv("VESK_REQUIRE_STORY_SERVER");
    return v && std::string(v) == "1";
}

}  // namespace vesk::test

// Use in SetUp or a test body when the server is not there.
#define VESK_SKIP_WITHOUT_STORY_SERVER(message)                                      \
    do {                                                                             \
        if (::vesk::test::StoryServerRequired()) GTEST_FAIL() << message;            \
        GTEST_SKIP() << message;                                                     \
    } while (0)
