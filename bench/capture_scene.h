#pragma once
// What the capture benchmarks share: the simulated world at a phone camera's
// 1920 x 1440, a camera walking through it, and the "Record" scene running on
// it with the app's own components.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app_scenes/app_scenes.h"
#include "capture/record_scene.h"
#include "capture/record_scene_controller.h"
#include "platform/deployment_config.h"
#include "platform/engine.h"
#include "platform/http_awaitable.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_phone.h"
#include "platform/worker_pool.h"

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

// An app on the simulated phone and world, in the "Record" scene, sending to `serverUrl`.
struct CaptureApp {
    Engine engine;
    SimAR sim;

    explicit CaptureApp(const std::string& serverUrl) {
        DeploymentConfig config = CurrentDeploymentConfig();
        config.extra[kCaptureServerUrlKey] = serverUrl;
        SetDeploymentConfig(config);
        InstallSimPhone(engine, {});
        sim = InstallSimAR(engine, PhoneCameraWorld());
        InstallHttp(engine);
        InstallWorkerPool(engine);  // as both programs do
        RegisterAppScenes(engine.scenes());
        engine.scenes().LoadNow(kRecordSceneName);
        Run(0.5);
    }
    RecordSceneController& controller() { return *engine.activeScene()->FindObjectOfType<RecordSceneController>(); }
    // One frame, then the headless runner's wait on the network or the workers.
    void Frame() {
        engine.Step(kStep);
        KeepPace();
    }
    void KeepPace() {
        const auto frame = std::chrono::microseconds(static_cast<long long>(kStep * 1e6));
        if (auto* http = engine.services().Get<HttpClient>(); http && http->InFlight() > 0)
            http->Wait(frame);
        else
            engine.services().Get<WorkerPool>()->Wait(frame);
    }
    void Run(double seconds) {
        const double end = engine.time().unscaledTime() + seconds;
        while (engine.time().unscaledTime() + 1e-6 < end) Frame();
    }
};

}  // namespace vesk::bench
