// One frame of each AR scene in browsing (scenario A) with 50 stories shown,
// against the frame of an empty scene and of a scene with the AR rig alone,
// on the same engine and simulated platform in the same run:
//   - indoor: 50 stories resolved at their cloud anchors: the resolving step
//     over the node table, 50 hotspots sized and turned to the moving camera,
//     their models, the minimap (its dots redrawn every 4 seconds, its disc
//     turning) and the UI;
//   - outdoor: 50 stories placed on geospatial anchors: the geospatial-mode
//     check, the Earth's sample, the accuracy readout, the hotspots and
//     models on anchors the framework keeps posed, the minimap and the UI.
// The app's own work is a scene's frame less the rig's; the budget for it is
// 0.3 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_scenes.h"
#include "indoor/indoor_app_controller.h"
#include "indoor/indoor_scene_controller.h"
#include "interleaved_main.h"
#include "outdoor/outdoor_scene_controller.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/app_paths.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/text_format.h"
#include "platform/sim/sim_ar_cloud.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_phone.h"
#include "ratio_reporter.h"

namespace {
using namespace vesk;

constexpr int kStories = 50;
constexpr double kStep = 1.0 / 60;

// The app on the simulated phone and AR world, in a data directory of its own.
struct BenchApp {
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    SimAR sim;
    float yaw = 0;

    explicit BenchApp(const char* scene) {
        dir = std::filesystem::temp_directory_path() /
              ("vesk-bench-ar-" + std::string(scene) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine = std::make_unique<Engine>();
        engine->paths().SetPersistentDataPath(dir.string());
        InstallSimPhone(*engine);
        SimARWorldDesc world = DefaultSimARWorld();
        world.sessionStartSeconds = 0;
        world.resolveSeconds = 0.1;
        sim = InstallSimAR(*engine, world);
        RegisterAppScenes(engine->scenes());
        engine->scenes().Register("Empty", [](Scene&) {});
        engine->scenes().Register("RigOnly", [](Scene& s) { BuildARRig(s); });
        engine->scenes().LoadNow(scene);
        engine->Step(0);
    }
    ~BenchApp() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A person looking around: the camera turns a degree a frame.
    void Frame() {
        yaw += 1;
        sim.world->SetCameraPose({0, 1.5f, 0}, yaw, 10);
        engine->Step(kStep);
    }
};

// Fifty stories around the camera, 2 to 8 m away, their anchors hosted in an
// earlier run; the node table as the stories' answer builds it.
void FillWithResolvedStories(BenchApp& app) {
    Scene& scene = *app.engine->activeScene();
    auto* indoor = scene.Find("IndoorController")->GetComponent<IndoorSceneController>();
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    indoor->allNodes.clear();
    indoor->indicesOfNodes.clear();
    for (int i = 0; i < kStories; ++i) {
        const float a = static_cast<float>(i) * 0.7f, r = 2 + static_cast<float>(i % 7);
        const std::string id = "ua-bench-" + std::to_string(i);
        app.sim.cloud->store().Add(
            {id,
             {{std::sin(a) * r, 0.2f * static_cast<float>(i % 5), std::cos(a) * r}, Quat(1, 0, 0, 0)},
             now,
             now + 86400});
        auto node = std::make_shared<KGNode>();
        node->wid = std::to_string(i + 1);
        node->label = i % 3 == 0 ? "Renzo Palmeri" : "Story " + std::to_string(i);
        node->anchor_id = id;
        node->offset = {0.2f, 0.3f, -0.4f};
        indoor->allNodes.push_back(node);
        indoor->indicesOfNodes.push_back(i);
    }
    indoor->nodeCount = kStories;
    indoor->storiesReceived = true;  // the request loop ends
    for (int k = 0; k < 120; ++k) app.Frame();
    int resolved = 0;
    for (const auto& node : indoor->allNodes) resolved += node->isResolved;
    if (resolved != kStories || indoor->spawnedModels.size() != static_cast<std::size_t>(kStories))
        std::fprintf(stderr, "only %d stories resolved, %zu models\n", resolved, indoor->spawnedModels.size());
}

// Fifty stories around the camera, 2 to 8 m away, each with its place on the
// Earth, placed as the stories' answer places them; the models brought to
// their hotspots by the first drift check.
void FillWithPlacedStories(BenchApp& app) {
    Scene& scene = *app.engine->activeScene();
    auto* outdoor = scene.Find("OutdoorController")->GetComponent<OutdoorSceneController>();
    for (int k = 0; k < 30; ++k) app.Frame();  // geospatial mode on, the Earth tracked
    outdoor->allNodes.clear();
    outdoor->indicesOfNodes.clear();
    outdoor->storiesReceived = true;  // the request loop ends
    for (int i = 0; i < kStories; ++i) {
        const float a = static_cast<float>(i) * 0.7f, r = 2 + static_cast<float>(i % 7);
        const GeoPoint place =
            app.sim.world->geodesy().ToGeo({std::sin(a) * r, 0.2f * static_cast<float>(i % 5), std::cos(a) * r});
        auto node = std::make_shared<KGNode>();
        node->wid = std::to_string(i + 1);
        node->label = i % 3 == 0 ? "Renzo Palmeri" : "Story " + std::to_string(i);
        node->anchor_lat = FormatGeneral(place.latitude);
        node->anchor_lon = FormatGeneral(place.longitude);
        node->anchor_alt = FormatGeneral(place.altitude);
        node->anchor_id = "Lat" + node->anchor_lat + "Lon" + node->anchor_lon + "Alt" + node->anchor_alt;
        outdoor->allNodes.push_back(node);
        outdoor->indicesOfNodes.push_back(i);
        outdoor->AddingAnchor(node, i);
    }
    outdoor->nodeCount = kStories;
    for (int k = 0; k < 300; ++k) app.Frame();
    const std::size_t hotspots = scene.FindGameObjectsWithTag("hotspot").size();
    if (hotspots != static_cast<std::size_t>(kStories) ||
        outdoor->spawnedModels.size() != static_cast<std::size_t>(kStories) ||
        outdoor->earthTrackingState != TrackingState::Tracking)
        std::fprintf(stderr, "only %zu stories placed, %zu models\n", hotspots, outdoor->spawnedModels.size());
}

void BM_EmptySceneFrame_Baseline(benchmark::State& state) {
    BenchApp app("Empty");
    for (auto _ : state) app.Frame();
}

void BM_ARRigOnlyFrame_Baseline(benchmark::State& state) {
    BenchApp app("RigOnly");
    for (auto _ : state) app.Frame();
}

void BM_IndoorSceneFrame_50ResolvedStories(benchmark::State& state) {
    BenchApp app("Indoor");
    FillWithResolvedStories(app);
    for (auto _ : state) app.Frame();
}

void BM_OutdoorSceneFrame_50PlacedStories(benchmark::State& state) {
    BenchApp app("Outdoor");
    FillWithPlacedStories(app);
    for (auto _ : state) app.Frame();
}

BENCHMARK(BM_EmptySceneFrame_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ARRigOnlyFrame_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndoorSceneFrame_50ResolvedStories)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutdoorSceneFrame_50PlacedStories)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    using vesk::bench::FormatSeconds;
    using vesk::bench::PrintFigureRow;
    // The app's own work: each scene's frame less the frame of the AR rig
    // alone (which is no alternative to the scene: the table shows the
    // difference against its goal).
    auto line = [](const char* scene) {
        return [scene](double measured, double rig) {
            std::printf(
                "\nper frame: %s scene with 50 stories %.1f us, AR rig alone %.1f us; "
                "the app's own work %.1f us (goal < 300 us)\n",
                scene, measured * 1e6, rig * 1e6, (measured - rig) * 1e6);
            PrintFigureRow(std::string(scene) + " frame, 50 stories: the app's work beyond the AR rig's",
                           FormatSeconds(measured - rig), "< 0.3 ms");
        };
    };
    using Reporter = vesk::bench::RatioReporter;
    Reporter reporter(Reporter::Clock::Cpu,
                      {{"BM_IndoorSceneFrame_50ResolvedStories", "BM_ARRigOnlyFrame_Baseline", line("indoor")},
                       {"BM_OutdoorSceneFrame_50PlacedStories", "BM_ARRigOnlyFrame_Baseline", line("outdoor")}});
    return vesk::bench::RunInterleaved(argc, argv, reporter, "0.3");
}
