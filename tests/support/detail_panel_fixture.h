#pragma once
// A scene holding one story detail panel of a chosen variant, with its story
// client pointed by the settings at an HTTP fixture server that serves the
// login, pictures ("/uploads/pN.png") and videos ("/videos/ok.mp4",
// "/videos/missing.mp4"), on the simulated phone with the browsing services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/image_codec.h"
#include "platform/net/json_util.h"
#include "platform/sim/sim_browsing.h"
#include "shell/save_system.h"
#include "story_service/story_reader.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"
#include "story_view/story_detail_panel_ui.h"
#include "support/http_fixture.h"
#include "support/test_app.h"
#include "ui_kit/ui_factory.h"

namespace vesk::test {

inline std::string PicturePath(int i) {
    return "/uploads/p" + std::to_string(i) + ".png";
}

// A story item of a list answer with `pictures` cover pictures and the given video paths.
inline Json StoryItem(int id, int pictures, const std::vector<std::string>& videos = {}) {
    // StoryItem(7, 2) gives the title "Story 7" and two pictures with ids 100 and 101. The
    // thumbnail has its own path, so a test can tell from Downloads which of the two sizes was
    // fetched.
    Json item = {{"id", id}, {"attributes", {{"title", "Story " + std::to_string(id)}}}};
    Json cover = Json::array();
    for (int i = 0; i < pictures; ++i) {
        Json media = {{"id", 100 + i}, {"attributes", {{"url", PicturePath(i)}}}};
        media["attributes"]["formats"] = {{"thumbnail", {{"url", "/uploads/thumb_p" + std::to_string(i) + ".png"}}}};
        cover.push_back(media);
    }
    item["attributes"]["cover_image"] = {{"data", cover}};
    Json video = Json::array();
    for (const auto& v : videos) video.push_back({{"id", 1}, {"attributes", {{"url", v}}}});
    // The two lists differ when empty: no pictures gives an empty array, no videos gives null.
    item["attributes"]["video"] = {{"data", videos.empty() ? Json(nullptr) : video}};
    return item;
}

inline std::vector<std::uint8_t> SolidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Image image{width, height, {}};
    // Four bytes a pixel, the last one full opacity; 40 by 30 makes 4800 bytes before encoding.
    for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return EncodePng(image);
}

class DetailPanelTest : public ::testing::Test {
protected:
    // Declared before app, so it is destroyed after it and still answers while the app shuts down.
    HttpFixtureServer server;
    TestApp app{{}, /*withHttp=*/true};
    StoryDetailPanel* panel = nullptr;
    StrapiAPI* strapi = nullptr;

    void SetUp() override {
        server.Route("/api/auth/local", FixtureResponse::Json(R"({"jwt":"t"})"));
        server.Route("/uploads/*", FixtureResponse::Bytes(SolidPng(40, 30, 200, 10, 10), "image/png"));
        server.Route("/videos/ok.mp4", FixtureResponse::Bytes(std::string(512, 'v'), "video/mp4"));
        server.Route("/videos/missing.mp4", FixtureResponse::Status(404));
        InstallSimBrowsing(app.engine());
        AppData settings;
        // The server's port is chosen at run time, so the address has to be saved for each test,
        // before Open loads the scene.
        settings.serverIp = server.BaseUrl();
        SaveSystem::Save(app.engine(), settings);
    }

    void Open(DetailPanelVariant variant) {
        // panel and strapi are set inside this callback and stay null until the scene is loaded.
        app.engine().scenes().Register("Panel", [variant, this](Scene& scene) {
            SceneObject& canvas = ui::CreateCanvas(scene);
            strapi = &scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
            panel = &scene.CreateObject("Controller").AddComponent<StoryDetailPanel>();
            panel->variant = variant;
            panel->strapiAPI = strapi;
            BuildStoryDetailPanel(scene, canvas, *panel);
        });
        app.Load("Panel");
        panel->BindButtons();
        panel->HideVideoView();
        // Whatever loading and the two calls above recorded is dropped, so tests see only events
        // of their own making.
        app.ClearRecords();
    }

    std::string Status() { return panel->videoTextError->text(); }
    std::size_t Vibrations() const { return app.EventsOf("vibrate").size(); }
    std::vector<std::string> Opened() const {
        std::vector<std::string> out;
        for (auto& e : app.EventsOf("open")) out.push_back(e.text);
        return out;
    }
    // Paths of the pictures downloaded so far, in order.
    std::vector<std::string> Downloads() const {
        std::vector<std::string> out;
        for (auto& r : server.Requests())
            if (r.path.rfind("/uploads/", 0) == 0) out.push_back(r.path);
        return out;
    }
    bool WaitForDownloads(std::size_t n) {
        // Counts all downloads in the server's record, so n includes those from before the call.
        return app.RunUntil([&] { return Downloads().size() >= n; }, 5);
    }
};

}  // namespace vesk::test
