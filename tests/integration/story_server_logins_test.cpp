// Every scene with a story client logs in with the app's shared account when
// it opens, so a visitor who moves between scenes logs in again and again, and
// a venue's visitors behind one address share one login budget. Against the
// real story server with its real limit (the test run starts it unchanged).
#include <gtest/gtest.h>

#include <chrono>

#include "platform/engine/deployment_config.h"
#include "shell/save_system.h"
#include "story_service/strapi_api.h"
#include "support/story_server.h"
#include "support/test_app.h"

namespace vesk {
namespace {

TEST(StoryServerLogins, TwentySceneChangesWithinAMinuteAllLogIn) {
    auto deployment = LoadDeploymentConfig(test::DeploymentConfigPath());
    if (!deployment) GTEST_SKIP() << "deployment config: " << deployment.error();
    const std::string base = deployment->storyServerUrl;
    if (!test::StoryServerAnswers(base))
        VESK_SKIP_WITHOUT_STORY_SERVER("no story server answers at " << base << " (server/scripts/start.sh)");

    test::TestApp app({}, /*withHttp=*/true);
    app.engine().deployment() = *deployment;
    AppData settings;
    settings.serverIp = base;
    SaveSystem::Save(app.engine(), settings);
    app.RegisterAppScenes();

    const auto started = std::chrono::steady_clock::now();
    // The two scenes a visitor switches between most: the story list and,
    // for a curator, the service panel; each has a client of its own.
    for (int change = 1; change <= 20; ++change) {
        app.Load(change % 2 ? "Story" : "ServiceTest");
        auto* client = app.Object("StrapiAPI").GetComponent<StrapiAPI>();
        ASSERT_TRUE(app.RunUntil([&] { return client->isLoggedIn; }, 15))
            << "scene change " << change << " did not log in";
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;

    // All within one minute, or the limit's window never held them together.
    EXPECT_LT(elapsed, std::chrono::seconds(60));
    EXPECT_EQ(app.CountLogged("Strapi Login Successful."), 20);
    EXPECT_FALSE(app.Logged("Login failed after multiple attempts."));
    for (const auto& line : app.logs())
        EXPECT_EQ(line.text.find("Request failed: "), std::string::npos) << "a login was refused: " << line.text;
}

}  // namespace
}  // namespace vesk
