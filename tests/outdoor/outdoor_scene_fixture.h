#pragma once
// The real "Outdoor" scene on the simulated phone and AR world, in virtual
// time, against a fixture story server: an open square with its floor found
// at once, the world's origin at a geodetic point, the Earth tracked half a
// second after geospatial mode is switched on, stories served as the test
// sets them (an update a save sends is stored for the next answers), and
// taps that go through input to what is on screen, as a finger's would.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "ar_stories/kg_scene_fixture.h"
#include "outdoor/outdoor_app_controller.h"
#include "outdoor/outdoor_scene_controller.h"
#include "platform/ar/ar_anchor_manager.h"
#include "platform/sim/script_runner.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"

namespace vesk::test {

inline constexpr double kOriginLatitude = 44.39123;
inline constexpr double kOriginLongitude = 8.980497;
inline constexpr double kOriginAltitude = 18.5;

// A floor of 40 x 40 m around the origin, found as soon as plane detection
// runs, at a place on the Earth.
inline SimARWorldDesc OutdoorSquare() {
    SimARWorldDesc w = DefaultSimARWorld();
    w.planes.clear();
    w.planes.push_back({"floor", {0, 0, 0}, {0, 1, 0}, {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}});
    w.featurePointSpacing = 0;
    w.detectionSeconds = 0;
    w.sessionStartSeconds = 0;
    w.latitude = kOriginLatitude;
    w.longitude = kOriginLongitude;
    w.altitude = kOriginAltitude;
    w.earthTrackingSeconds = 0.5;
    return w;
}

inline void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A story with a place; its identifier of the form the outdoor scene writes
// unless given.
inline StorySpec PlacedStory(int id, Json latitude, Json longitude, Json altitude,
                             std::optional<std::string> anchorId = std::nullopt) {
    StorySpec s{.id = id, .title = "Story " + std::to_string(id)};
    auto text = [](const Json& j) { return j.is_string() ? j.get<std::string>() : j.dump(); };
    s.anchorId = anchorId ? *anchorId : "Lat" + text(latitude) + "Lon" + text(longitude) + "Alt" + text(altitude);
    s.latitude = std::move(latitude);
    s.longitude = std::move(longitude);
    s.altitude = std::move(altitude);
    return s;
}

// One run of the app with its own server and data directory.
class OutdoorSceneApp {
    // What the server answers; declared first, so it outlives the server's threads.
    std::mutex mutex_;
    std::vector<StorySpec> stories_;

public:
    HttpFixtureServer server;  // outlives the app and its client
    TestApp app{{}, /*withHttp=*/true};
    SimAR sim;
    OutdoorSceneController* outdoor = nullptr;
    OutdoorAppController* scenario = nullptr;
    SimARWorldDesc world = OutdoorSquare();

    OutdoorSceneApp() {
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
    }

    // Installs the simulated AR platform with `world` (change it first).
    void InstallWorld() { sim = InstallSimAR(app.engine(), world); }
    void Open(const std::vector<StorySpec>& stories = {}) {
        SetStories(stories);
        InstallWorld();
        app.RegisterAppScenes();
        app.Load("Outdoor");
        outdoor = app.Object("OutdoorController").GetComponent<OutdoorSceneController>();
        scenario = app.Object("OutdoorAppController").GetComponent<OutdoorAppController>();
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
    // The place and anchor of an update, kept for the next answers (the
    // server keeps the coordinates' texts as numbers).
    void ApplyUpdate(const std::string& id, const std::string& body) {
        std::optional<Json> doc = ParseJson(body);
        const Json* data = doc ? JsonGet(*doc, "data") : nullptr;
        std::lock_guard lock(mutex_);
        for (StorySpec& story : stories_) {
            if (std::to_string(story.id) != id || !data) continue;
            if (auto anchor = JsonString(JsonGet(*data, "anchor_id"))) story.anchorId = *anchor;
            if (const Json* t = JsonGet(*data, "object_transform")) story.objectTransform = *t;
            for (auto [key, field] : {std::pair{"latitude", &story.latitude}, std::pair{"longitude", &story.longitude},
                                      std::pair{"altitude", &story.altitude}})
                if (auto number = JsonNumber(JsonGet(*data, key))) *field = *number;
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
        ASSERT_TRUE(app.RunUntil([&] { return outdoor->storiesReceived; }, 10)) << "no story answer";
        app.Run(0.2);
    }

    // --- the simulated world ---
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
    // Where a place on the Earth lies in the room.
    Vec3 WorldOf(double latitude, double longitude, double altitude) const {
        return sim.world->geodesy().ToWorld({latitude, longitude, altitude});
    }

    // --- taps ---
    void TapScreen(Vec2 p) {
        app.engine().input().SetFinger(0, p);
        app.Frames(1);
        app.engine().input().ReleaseFinger(0);
        app.Frames(1);
    }
    Vec2 ScreenOf(Vec3 point) {
        const Vec3 s = outdoor->arCamera()->WorldToScreenPoint(point);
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
    std::string Readout() { return outdoor->InfoText->text(); }
    // Objects tagged "hotspot" by name.
    int HotspotsNamed(const std::string& name) {
        int n = 0;
        for (SceneObject* o : app.scene().FindGameObjectsWithTag("hotspot")) n += o->name() == name;
        return n;
    }

    // --- the curator's steps ---
    // Plane display on (scenario B), then a tap where the camera at `from`
    // sees `floorPoint` (scenario C).
    void PlaceMoveToolAt(Vec3 floorPoint, Vec3 from = {0, 1.5f, 0}) {
        Tap("PlaneToggle");
        LookAt(from, floorPoint);
        TapScreen(ScreenOf(floorPoint));
    }
    // Host (scenario D), open the node list and choose the story titled `label`.
    void HostAndChoose(const std::string& label) {
        Tap("HostButton");
        Tap("KGSettingButton");
        Tap("StoryToggle");
        for (const auto& row : app.Object("NodesToggleGroup").children()) {
            SceneObject* caption = row->FindChild("Label");
            if (!caption || caption->GetComponent<Text>()->text() != label) continue;
            const auto corners = row->GetComponent<RectTransform>()->ScreenCorners();
            TapScreen((corners[0] + corners[2]) * 0.5f);
            return;
        }
        FAIL() << "no node " << label;
    }
};

class OutdoorSceneTest : public ::testing::Test, public OutdoorSceneApp {};

}  // namespace vesk::test
