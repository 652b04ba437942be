#pragma once
// A scene with the parts of an AR scene that the node table and the hotspots
// use: the AR rig on the simulated world, collider taps, a story client
// pointed at an HTTP fixture server, a KGSceneController on
// "IndoorController" with the info box, node list, story tab and models.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ar_stories/ar_object.h"
#include "ar_stories/hotspot_templates.h"
#include "ar_stories/kg_scene_controller.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/story_models.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/deployment_config.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "platform/net/json_util.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/ui/collider_tap.h"
#include "shell/save_system.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"
#include "support/http_fixture.h"
#include "support/test_app.h"
#include "ui_kit/ui_factory.h"

namespace vesk::test {

// One story of a story-list answer.
struct StorySpec {
    int id = 1;
    Json title = "Story";
    Json published = true;            // null: the member is left out
    std::vector<std::string> images;  // "" for an image entry without a URL
    std::vector<std::string> videos;
    Json objectTransform = Json::array({{{"x", 0}, {"y", 0}, {"z", 0}}});
    std::string tag = "place";
    std::optional<std::string> anchorId;  // default "ua-" and the id
    Json latitude = 44.39;                // null: the member is left out
    Json longitude = 8.98;
    Json altitude = 3;
};

inline Json StoryElement(const StorySpec& s) {
    Json attributes = {{"title", s.title},       {"content", "Text of " + std::to_string(s.id)},
                       {"latitude", s.latitude}, {"longitude", s.longitude},
                       {"altitude", s.altitude}, {"anchor_id", s.anchorId.value_or("ua-" + std::to_string(s.id))},
                       {"tag", s.tag},           {"link", "https://example.org/" + std::to_string(s.id)}};
    for (const char* key : {"latitude", "longitude", "altitude"})
        if (attributes[key].is_null()) attributes.erase(key);
    if (!s.published.is_null()) attributes["isPublished"] = s.published;
    attributes["object_transform"] = s.objectTransform;
    Json images = Json::array();
    for (const std::string& url : s.images)
        images.push_back({{"id", 1}, {"attributes", url.empty() ? Json::object() : Json{{"url", url}}}});
    attributes["cover_image"] = {{"data", images}};
    Json videos = Json::array();
    for (const std::string& url : s.videos) videos.push_back({{"id", 2}, {"attributes", {{"url", url}}}});
    attributes["video"] = {{"data", s.videos.empty() ? Json(nullptr) : videos}};
    return {{"id", s.id}, {"attributes", attributes}};
}

inline std::string StoryList(const std::vector<StorySpec>& stories) {
    Json data = Json::array();
    for (const StorySpec& s : stories) data.push_back(StoryElement(s));
    return JsonDumpCompact(Json{{"data", data}});
}

// A related-stories answer of `n` neighbours with relation `relation`;
// neighbour k has the link "https://example.org/n<k>" when k is odd.
inline std::string Neighbours(int n, const std::string& relation = "buildings") {
    Json a = Json::array();
    for (int k = 0; k < n; ++k) {
        a.push_back({{"neighbor_wid", std::to_string(100 + k)},
                     {"neighbor_label", "Neighbour " + std::to_string(k)},
                     {"neighbor_description", "About " + std::to_string(k)},
                     {"relation_type", relation},
                     {"neighbor_images", Json::array({"/uploads/n" + std::to_string(k) + ".jpg"})},
                     {"neighbor_videos", Json::array()}});
        if (k % 2 == 1) a.back()["neighbor_link"] = "https://example.org/n" + std::to_string(k);
    }
    return JsonDumpCompact(a);
}

class KGSceneTest : public ::testing::Test {
protected:
    HttpFixtureServer server;  // outlives the app and its client
    TestApp app{{}, /*withHttp=*/true};
    SimAR sim;
    ARRig rig;
    KGSceneController* kg = nullptr;

    void SetUp() override {
        DeploymentConfig config;
        config.storyServerUrl = server.BaseUrl();
        config.storyUsername = "curator";
        config.storyPassword = "secret";
        app.engine().deployment() = config;
        AppData settings;
        settings.serverIp = server.BaseUrl();
        SaveSystem::Save(app.engine(), settings);
        server.Route("/api/auth/local", FixtureResponse::Json(R"({"jwt":"t","user":{"id":1}})"));
        sim = InstallSimAR(app.engine(), DefaultSimARWorld());
        app.engine().scenes().Register("KGTest", [this](Scene& scene) { Build(scene); });
    }

    virtual void Build(Scene& scene) {
        rig = BuildARRig(scene);
        scene.CreateObject("TapRouter").AddComponent<ColliderTapRouter>();
        SceneObject& canvas = ui::CreateCanvas(scene);
        Text& line = ui::CreateSnackbarText(scene, canvas);
        auto& snackbar = scene.CreateObject("Snackbar").AddComponent<SnackbarTextManager>();
        snackbar.snackBarText = &line;
        auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
        auto& c = scene.CreateObject("IndoorController").AddComponent<KGSceneController>();
        c.strapiAPI = &strapi;
        c.snackbar = &snackbar;
        c.models = DefaultStoryModels();
        BuildNodeList(scene, canvas, c);
        BuildHotspotInfoBox(scene, canvas, c);
        BuildStoryTab(scene, canvas, c, strapi, DetailPanelVariant::Indoor);
        BuildNearbyStoriesNotice(scene, canvas, c, strapi);
        kg = &c;
    }

    void Load() { app.Load("KGTest"); }
    StrapiAPI& strapi() { return *kg->strapiAPI; }

    // A story hotspot for node `index` standing at `position`, started.
    SceneObject& Hotspot(int index, Vec3 position, Template t = BuildStoryHotspot) {
        SceneObject& h = app.scene().Instantiate(t, position, Quat(1, 0, 0, 0));
        h.setName(std::string(KGSceneController::kHotspotPrefix) + std::to_string(index));
        app.Frames(1);
        return h;
    }
    // A tap (a touch that begins and ends) where a world point shows on screen.
    void TapAt(Vec3 world) {
        Vec3 s = rig.camera->WorldToScreenPoint(world);
        app.engine().input().SetFinger(0, {s.x, s.y});
        app.Frames(1);
        app.engine().input().ReleaseFinger(0);
        app.Frames(1);
    }
    std::vector<SceneObject*> ShownIcons(SceneObject& hotspot) {
        std::vector<SceneObject*> out;
        for (SceneObject* icon : hotspot.GetComponent<ARObject>()->kg_connections)
            if (icon->GetComponent<BoxCollider>()->enabled()) out.push_back(icon);
        return out;
    }
};

}  // namespace vesk::test
