#pragma once
// The real "Indoor" scene on the simulated phone and AR world, in virtual
// time, against a fixture story server: a room with a floor and a wall found
// at once, stories served as the test sets them (the update a save sends is
// recorded), cloud anchors hosted in the test's own store, and taps that go
// through input to what is on screen, as a finger's would.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "ar_stories/kg_scene_fixture.h"
#include "indoor/indoor_app_controller.h"
#include "indoor/indoor_scene_controller.h"
#include "platform/ar/ar_map_quality_indicator.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_cloud.h"
#include "platform/ui/event_system.h"

namespace vesk::test {

// A floor of 20 x 20 m around the origin and a wall 5 m ahead, both found as
// soon as plane detection runs; quick cloud tasks.
inline SimARWorldDesc IndoorRoom() {
    SimARWorldDesc w = DefaultSimARWorld();
    w.planes.clear();
    w.planes.push_back({"floor", {0, 0, 0}, {0, 1, 0}, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}});
    w.planes.push_back({"wall", {0, 1.5f, 5}, {0, 0, -1}, {{-4, -1.5f}, {4, -1.5f}, {4, 1.5f}, {-4, 1.5f}}});
    w.featurePointSpacing = 0;
    w.detectionSeconds = 0;
    w.sessionStartSeconds = 0;
    w.hostSeconds = 0.5;
    w.resolveSeconds = 0.25;
    return w;
}

inline void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A story of the list with its stored anchor and offset.
inline StorySpec AnchoredStory(int id, const std::string& anchorId, Vec3 offset = Vec3(0)) {
    StorySpec s{.id = id, .title = "Story " + std::to_string(id)};
    s.objectTransform = Json::array({{{"x", offset.x}, {"y", offset.y}, {"z", offset.z}}});
    s.anchorId = anchorId;
    return s;
}

// One run of the app with its own server and data directory.
class IndoorSceneApp {
    // What the server answers; declared first, so it outlives the server's threads.
    std::mutex mutex_;
    std::vector<StorySpec> stories_;

public:
    HttpFixtureServer server;  // outlives the app and its client
    TestApp app{{}, /*withHttp=*/true};
    SimAR sim;
    IndoorSceneController* indoor = nullptr;
    IndoorAppController* scenario = nullptr;

    IndoorSceneApp() {
        DeploymentConfig config;
        config.storyServerUrl = server.BaseUrl();
        config.storyUsername = "curator";
        config.storyPassword = "secret";
        app.engine().deployment() = config;
        AppData settings;
        settings.serverIp = server.BaseUrl();
        settings.showAck = false;  // the welcome panel was closed before
        SaveSystem::Save(app.engine(), settings);
        server.Route("/api/auth/local", FixtureResponse::Json(R"({"jwt":"t","user":{"id":1}})"));
        server.Route("/api/stories", [this](const RecordedRequest&) { return FixtureResponse::Json(Stories()); });
        server.Route("/api/stories/*", [this](const RecordedRequest& r) {
            const std::string id = r.path.substr(std::string("/api/stories/").size());
            if (r.method == "PUT") ApplyUpdate(id, r.body);  // as the server stores it
            return FixtureResponse::Json("{\"data\":" + StoryById(id) + "}");
        });
        world = IndoorRoom();
    }

    // Call after changing `world`, before the scene.
    void Open(const std::vector<StorySpec>& stories = {}) {
        SetStories(stories);
        sim = InstallSimAR(app.engine(), world);
        app.RegisterAppScenes();
        app.Load("Indoor");
        indoor = app.Object("IndoorController").GetComponent<IndoorSceneController>();
        scenario = app.Object("IndoorAppController").GetComponent<IndoorAppController>();
    }

    // --- the story server ---
    void SetStories(const std::vector<StorySpec>& stories) {
        std::lock_guard lock(mutex_);
        stories_ = stories;
    }
    std::string Stories() {
        std::lock_guard lock(mutex_);
        return StoryList(stories_);
    }
    std::string StoryById(const std::string& id) {
        std::lock_guard lock(mutex_);
        for (const StorySpec& s : stories_)
            if (std::to_string(s.id) == id) return JsonDumpCompact(StoryElement(s));
        return "null";
    }
    // The anchor and offset of an update, kept for the next answers.
    void ApplyUpdate(const std::string& id, const std::string& body) {
        std::optional<Json> doc = ParseJson(body);
        const Json* data = doc ? JsonGet(*doc, "data") : nullptr;
        std::lock_guard lock(mutex_);
        for (StorySpec& story : stories_) {
            if (std::to_string(story.id) != id || !data) continue;
            if (auto anchor = JsonString(JsonGet(*data, "anchor_id"))) story.anchorId = *anchor;
            if (const Json* t = JsonGet(*data, "object_transform")) story.objectTransform = *t;
        }
    }
    std::vector<RecordedRequest> Updates() {
        std::vector<RecordedRequest> out;
        for (const RecordedRequest& r : server.Requests())
            if (r.method == "PUT") out.push_back(r);
        return out;
    }
    // Logged in, the first answer taken and the node table built.
    void WaitForStories() {
        ASSERT_TRUE(app.RunUntil([&] { return indoor->storiesReceived; }, 10)) << "no story answer";
        app.Run(0.2);
    }

    // --- the simulated world ---
    // An anchor in the cloud store, as if hosted in an earlier run.
    void HostedBefore(const std::string& id, const Pose& pose) {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        sim.cloud->store().Add({id, pose, now, now + 365 * 86400.0});
    }
    void CameraAt(Vec3 position, float yaw, float pitch) {
        sim.world->SetCameraPose(position, yaw, pitch);
        app.Frames(2);
    }
    void LookAt(Vec3 from, Vec3 target) {
        const Vec3 d = target - from;
        const float yaw = std::atan2(d.x, d.z) * kRadToDeg;
        const float pitch = std::atan2(-d.y, std::hypot(d.x, d.z)) * kRadToDeg;
        CameraAt(from, yaw, pitch);
    }

    // --- taps ---
    // A finger down and up again at a screen point.
    void TapScreen(Vec2 p) {
        app.engine().input().SetFinger(0, p);
        app.Frames(1);
        app.engine().input().ReleaseFinger(0);
        app.Frames(1);
    }
    // Where a world point shows on the screen.
    Vec2 ScreenOf(Vec3 point) {
        const Vec3 s = indoor->arCamera()->WorldToScreenPoint(point);
        return {s.x, s.y};
    }
    // Taps the control named `name` where a user sees it, as the script's
    // press does; fails the test when no finger could reach it.
    void Tap(const std::string& name) {
        Result<Vec2> at = PressPoint(app.engine(), name);
        ASSERT_TRUE(at.ok()) << at.error();
        TapScreen(*at);
    }
    bool Shown(const std::string& name) { return app.scene().Find(name) != nullptr; }
    std::string Snackbar() { return app.TextOf("SnackBar"); }
    std::vector<std::string> StatesLogged() {
        std::vector<std::string> out;
        for (const LogLine& l : app.logs())
            if (l.text.size() > 6 && l.text.ends_with(" state")) out.push_back(l.text.substr(0, l.text.size() - 6));
        return out;
    }

    // --- the curator's steps ---
    // Plane display on, then a tap where the camera at `from` sees `floorPoint`.
    void PlaceAnchorAt(Vec3 floorPoint, Vec3 from = {0, 1.5f, 0}) {
        Tap("PlaneToggle");
        LookAt(from, floorPoint);
        TapScreen(ScreenOf(floorPoint));
    }
    // Feeds the indicator until the map is good enough (the walk around is
    // the simulated world's business, shown by the end-to-end script).
    void ReachQualityThreshold() {
        MapQualityIndicator* indicator = indoor->_qualityIndicator.get();
        ASSERT_NE(indicator, nullptr);
        indicator->QualityThreshold = 0;
        indicator->Refresh();
        app.Frames(1);
    }
    void HostAndWait() {
        Tap("HostButton");
        ASSERT_TRUE(app.RunUntil([&] { return Shown("OkButton"); }, 5)) << Snackbar();
    }

    SimARWorldDesc world;
};

class IndoorSceneTest : public ::testing::Test, public IndoorSceneApp {};

}  // namespace vesk::test
