// Per-frame work of 50 hotspots (sizing and facing through the scene graph),
// against the same arithmetic on plain arrays; and building the node table
// of 50 stories with their related-stories answers (5 neighbours each),
// against parsing the same texts alone. The frame budget for the 50
// hotspots is 0.2 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "ar_stories/ar_object.h"
#include "ar_stories/hotspot_templates.h"
#include "ar_stories/kg_scene_controller.h"
#include "ar_stories/kg_scene_ui.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/net/json_util.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_phone.h"
#include "ui_kit/ui_factory.h"

namespace {
using namespace vesk;

constexpr int kHotspots = 50;
constexpr int kStories = 50;
constexpr int kNeighbours = 5;

// Loads a scene of hotspots around an AR rig and runs two frames, so that loading and first-frame
// work stay out of the timed loop. The builder captures this, so the struct must stay where it was
// made; the hotspot pointers belong to the scene and hold while it stays loaded.
struct HotspotScene {
    Engine engine;
    std::vector<ARObject*> hotspots;
    HotspotScene() {
        InstallSimPhone(engine);
        InstallSimAR(engine);
        engine.scenes().Register("Bench", [this](Scene& s) {
            BuildARRig(s);
            for (int i = 0; i < kHotspots; ++i) {
                // Steps of 0.4 radians on a circle of radius 3: the last hotspot, at 19.6 radians,
                // is just past three turns. Heights rise from 1 to 1.49.
                const float a = static_cast<float>(i) * 0.4f;
                SceneObject& h = s.Instantiate(BuildStoryHotspot, {std::sin(a) * 3, 1 + 0.01f * i, std::cos(a) * 3},
                                               Quat(1, 0, 0, 0));
                h.setName("HotspotObject" + std::to_string(i));
                hotspots.push_back(h.GetComponent<ARObject>());
            }
        });
        engine.scenes().LoadNow("Bench");
        engine.Step(0);
        engine.Step(1.0 / 60);
    }
};

void BM_Hotspots50_SizingAndFacing(benchmark::State& state) {
    HotspotScene scene;
    SimARWorld& world = *FindSimAR(scene.engine).world;
    float yaw = 0;
    for (auto _ : state) {
        yaw += 1;
        world.SetCameraPose({0, 1.5f, 0}, yaw, 5);  // a moving camera, as in use
        // The loop runs no engine step, so the simulated camera's rotation is copied to the
        // scene's camera by hand. The rig must contain an object named AR Camera, as the result of
        // Find is used directly.
        scene.engine.scenes().activeScene()->Find("AR Camera")->localRotation = world.cameraPose().rotation;
        for (ARObject* h : scene.hotspots) h->UpdateScale();
        for (ARObject* h : scene.hotspots) h->FaceCamera();
    }
}

// Baseline: the same sizing and facing arithmetic over plain arrays.
void BM_Hotspots50_PlainArrays_Baseline(benchmark::State& state) {
    std::vector<Vec3> positions(kHotspots), scales(kHotspots);
    std::vector<Quat> rotations(kHotspots);
    for (int i = 0; i < kHotspots; ++i) {
        const float a = static_cast<float>(i) * 0.4f;
        // The same placement as in HotspotScene; the two must change together for the comparison
        // to hold.
        positions[static_cast<std::size_t>(i)] = {std::sin(a) * 3, 1 + 0.01f * i, std::cos(a) * 3};
    }
    float yaw = 0;
    const Vec3 eye{0, 1.5f, 0};
    for (auto _ : state) {
        yaw += 1;
        const Quat cam = EulerToQuat({5, yaw, 0});
        const Vec3 f = glm::normalize(Forward(cam));
        // The scale grows with depth along the view direction, not with straight distance: looking
        // level along +z from the eye, the hotspot at (0, 1, 3) is 3 deep and gets 0.075. The
        // absolute value keeps the scale of hotspots behind the camera from going negative.
        for (int i = 0; i < kHotspots; ++i)
            scales[static_cast<std::size_t>(i)] =
                Vec3(0.025f * std::abs(glm::dot(f, positions[static_cast<std::size_t>(i)]) - glm::dot(f, eye)));
        // The rotation comes from the camera's orientation alone, so all are equal; it is still
        // worked out once per hotspot, like the FaceCamera calls it stands against.
        for (int i = 0; i < kHotspots; ++i)
            rotations[static_cast<std::size_t>(i)] = LookRotation(Forward(cam), Up(cam));
        // Nothing reads the arrays, so without these calls the compiler could drop the work being
        // timed.
        benchmark::DoNotOptimize(scales.data());
        benchmark::DoNotOptimize(rotations.data());
    }
}

// --- node table ------------------------------------------------------------------

std::string StoriesText() {
    Json data = Json::array();
    for (int i = 0; i < kStories; ++i) {
        Json images = Json::array();
        for (int k = 0; k < 3; ++k)
            images.push_back(
                {{"id", k},
                 {"attributes", {{"url", "/uploads/s" + std::to_string(i) + "_" + std::to_string(k) + ".jpg"}}}});
        data.push_back(
            {{"id", i + 1},
             {"attributes",
              {{"title", "Story " + std::to_string(i)},
               {"content", std::string(400, 'x')},
               {"latitude", 44.39},
               {"longitude", 8.98},
               {"altitude", 10},
               {"anchor_id", "ua-x"},
               {"tag", "place"},
               {"link", "https://example.org"},
               {"isPublished", true},
               {"object_transform", Json::array({{{"x", 0.5}, {"y", 0}, {"z", 1}}})},
               {"cover_image", {{"data", images}}},
               {"video", {{"data", Json::array({{{"id", 9}, {"attributes", {{"url", "/uploads/v.mp4"}}}}})}}}}}});
    }
    return JsonDumpCompact(Json{{"data", data}});
}

std::string NeighboursText() {
    Json a = Json::array();
    for (int k = 0; k < kNeighbours; ++k)
        a.push_back({{"neighbor_wid", std::to_string(k)},
                     {"neighbor_label", std::to_string(k).insert(0, "Neighbour ")},
                     {"neighbor_description", std::string(300, 'y')},
                     {"relation_type", "place"},
                     {"neighbor_images", Json::array({"/uploads/a.jpg", "/uploads/b.jpg"})},
                     {"neighbor_videos", Json::array({"/uploads/v.mp4"})}});
    return JsonDumpCompact(a);
}

// The scene builder sets kg, so the pointer is usable once LoadNow has run the builder; the
// component itself belongs to the scene.
struct TableScene {
    Engine engine;
    KGSceneController* kg = nullptr;
    TableScene() {
        InstallSimPhone(engine);
        engine.scenes().Register("Bench", [this](Scene& s) {
            SceneObject& canvas = ui::CreateCanvas(s);
            kg = &s.CreateObject("IndoorController").AddComponent<KGSceneController>();
            BuildNodeList(s, canvas, *kg);
        });
        engine.scenes().LoadNow("Bench");
        engine.Step(0);
    }
};

// Each pass processes the stories text, then gives every node in allNodes the same neighbours
// answer. Both texts are made before the loop, so writing the JSON is not timed.
void BM_ProcessJson50_WithRelatedStories(benchmark::State& state) {
    TableScene scene;
    const std::string stories = StoriesText(), neighbours = NeighboursText();
    for (auto _ : state) {
        scene.kg->ProcessJson(stories);
        for (auto& node : scene.kg->allNodes) scene.kg->ProcessRelatedStories(*node, neighbours);
        // Inside the timed loop, so a frame's cost counts as well; left out, replaced lists would
        // pile up from pass to pass.
        scene.engine.Step(1.0 / 60);  // frees the replaced node list
    }
}

// Baseline: parsing the same answers, nothing built from them.
void BM_ProcessJson50_ParseOnly_Baseline(benchmark::State& state) {
    const std::string stories = StoriesText(), neighbours = NeighboursText();
    for (auto _ : state) {
        auto doc = ParseJson(stories);
        benchmark::DoNotOptimize(doc);
        // With the stories text, the 50 neighbour texts make 51 parses a pass.
        for (int i = 0; i < kStories; ++i) {
            auto n = ParseJson(neighbours);
            benchmark::DoNotOptimize(n);
        }
    }
}

// Each baseline is registered just ahead of the benchmark it is compared with. In microseconds,
// the 0.2 ms budget reads as 200.
BENCHMARK(BM_Hotspots50_PlainArrays_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hotspots50_SizingAndFacing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessJson50_ParseOnly_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessJson50_WithRelatedStories)->Unit(benchmark::kMicrosecond);

}  // namespace
// Defines the program's main, so it stands outside the namespace.
BENCHMARK_MAIN();
