#pragma once
// What the capture benchmarks share: the simulated world at a phone camera's
// 1920 x 1440, a camera walking through it, and the "Record" scene running on
// it with the app's own components.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/app_host.h"
#include "capture/record_scene.h"
#include "capture/record_scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/worker_pool.h"
#include "platform/net/http_client.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_phone.h"

namespace vesk::bench {

inline constexpr int kFrameWidth = 1920;
inline constexpr int kFrameHeight = 1440;
inline constexpr double kStep = 1.0 / 60.0;

inline SimARWorldDesc PhoneCameraWorld() {
    SimARWorldDesc world = DefaultSimARWorld();
    world.imageWidth = kFrameWidth;
    world.imageHeight = kFrameHeight;
    world.sessionStartSeconds = 0;
    return world;
}

// Where the camera is for picture i: a slow walk ahead, turning a little.
inline void WalkTo(SimARWorld& world, int i) {
    world.SetCameraPose({0.05f * static_cast<float>(i), 1.5f, 0.1f * static_cast<float>(i)},
                        2.0f * static_cast<float>(i), 5);
}

// The peak resident memory of this process so far (VmHWM), in bytes.
inline double PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

// The app on the simulated phone and world, as the programs compose it, in
// the "Record" scene, sending to `serverUrl`; its data in a folder of its own.
struct CaptureApp {
    std::filesystem::path dataDir;
    std::unique_ptr<AppHost> host;
    SimAR sim;

    explicit CaptureApp(const std::string& serverUrl) {
        std::random_device rd;
        dataDir = std::filesystem::temp_directory_path() /
                  ("vesk-bench-capture-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dataDir);
        LaunchPaths launch;
        launch.dataDir = dataDir.string();
        launch.assetsDir = std::string(VESK_SOURCE_DIR) + "/assets";
        launch.deployment.extra[kCaptureServerUrlKey] = serverUrl;
        host = std::make_unique<AppHost>(launch);
        InstallSimPhone(engine(), {});
        sim = InstallSimAR(engine(), PhoneCameraWorld());
        (void)host->Start();
        engine().scenes().LoadNow(kRecordSceneName);
        Run(0.5);
    }
    ~CaptureApp() {
        host.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    Engine& engine() { return host->engine(); }
    RecordSceneController& controller() { return *engine().activeScene()->FindObjectOfType<RecordSceneController>(); }
    // One frame, then the headless runner's wait on the network or the workers.
    void Frame() {
        host->Frame(kStep);
        KeepPace();
    }
    void KeepPace() {
        const auto frame = std::chrono::microseconds(static_cast<long long>(kStep * 1e6));
        if (host->http().InFlight() > 0)
            host->http().Wait(frame);
        else
            host->workers().Wait(frame);
    }
    void Run(double seconds) {
        const double end = engine().time().unscaledTime() + seconds;
        while (engine().time().unscaledTime() + 1e-6 < end) Frame();
    }
};

}  // namespace vesk::bench
