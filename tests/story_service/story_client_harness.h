#pragma once
// A running app whose scene holds one story client (with a snackbar), pointed
// by the settings file at an HTTP fixture server on loopback. Virtual time
// advances by fixed frames; frames wait on the network only while a transfer
// is in flight, so retries two seconds apart cost no real time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/deployment_config.h"
#include "platform/engine/scene.h"
#include "shell/save_system.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "support/http_fixture.h"
#include "support/test_app.h"
#include "ui_kit/ui_factory.h"

namespace vesk::test {

inline constexpr const char* kTestUser = "cur ator&x=1";
inline constexpr const char* kTestPassword = "p@ss=w&rd+\xC3\xBC%20secret";
inline constexpr const char* kTestToken = "tok.eyJhbGciOi.J9-SECRET";

inline std::string LoginOk() {
    return std::string(R"({"jwt":")") + kTestToken + R"(","user":{"id":1}})";
}

// What callbacks received, in order.
struct Answers {
    std::vector<std::optional<std::string>> received;
    StrapiAPI::TextCallback Callback() {
        return [this](Result<std::string> a) {
            received.push_back(a ? std::optional<std::string>(std::move(*a)) : std::nullopt);
        };
    }
    StrapiAPI::ImageIdCallback IdCallback() {
        return [this](std::optional<std::string> a) { received.push_back(std::move(a)); };
    }
};

class StoryClientTest : public ::testing::Test {
protected:
    HttpFixtureServer server;  // declared first: outlives the app and its client
    RefusingPort nowhere;      // the default server address: no test reaches a real server by accident
    TestApp app{{}, /*withHttp=*/true};
    StrapiAPI* client = nullptr;

    void SetUp() override {
        DeploymentConfig config;
        config.storyServerUrl = nowhere.BaseUrl();
        config.storyUsername = kTestUser;
        config.storyPassword = kTestPassword;
        app.engine().deployment() = config;
        app.engine().scenes().Register("ClientOnly", [](Scene& scene) {
            SceneObject& canvas = ui::CreateCanvas(scene);
            Text& line = ui::CreateSnackbarText(scene, canvas);
            auto& snackbar = scene.CreateObject("Snackbar").AddComponent<SnackbarTextManager>();
            snackbar.snackBarText = &line;
            auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
            strapi.snackbarTextManager = &snackbar;
            // A picture element 100 x 100 inside a frame 300 units wide.
            SceneObject& frame = ui::CreateRect(scene, canvas, "Frame", {0, 0}, {300, 500});
            ui::CreatePanel(scene, frame, "Picture", ui::colors::kSurface, {0, 0}, {100, 100});
        });
        app.engine().scenes().Register("Elsewhere", [](Scene& scene) { scene.CreateObject("Nothing"); });
    }

    // Writes the settings (base URL, distance), loads the client's scene and
    // runs its first frame, in which the login starts.
    StrapiAPI& StartClient(std::optional<std::string> base = std::nullopt, float kgMaxDistance = 1.0f) {
        AppData settings;
        settings.serverIp = base.value_or(server.BaseUrl());
        settings.kgMaxDistance = kgMaxDistance;
        SaveSystem::Save(app.engine(), settings);
        app.Load("ClientOnly");
        client = app.Object("StrapiAPI").GetComponent<StrapiAPI>();
        return *client;
    }

    void LogIn() {
        server.Route("/api/auth/local", FixtureResponse::Json(LoginOk()));
        StartClient();
        ASSERT_TRUE(app.RunUntil([this] { return client->isLoggedIn; }, 5.0)) << "login did not succeed";
        app.ClearRecords();
        server.ClearRecord();
    }

    bool RunUntilAnswers(const Answers& answers, std::size_t count, double seconds = 30.0) {
        return app.RunUntil([&] { return answers.received.size() >= count; }, seconds);
    }

    // Texts and virtual times of the log lines starting with `prefix`.
    std::vector<std::string> LogsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& line : app.logs())
            if (line.text.rfind(prefix, 0) == 0) out.push_back(line.text);
        return out;
    }
    std::vector<double> TimesOf(const std::string& prefix) const {
        std::vector<double> out;
        for (const auto& line : app.logs())
            if (line.text.rfind(prefix, 0) == 0) out.push_back(line.time);
        return out;
    }
    std::vector<std::string> SnackbarTexts() const {
        std::vector<std::string> out;
        for (const auto& e : app.EventsOf("snackbar")) out.push_back(e.text);
        return out;
    }
};

}  // namespace vesk::test
