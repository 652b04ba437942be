#pragma once
// The app's frame loop and everything one running app owns: clock, scenes,
// input, services (and the per-app state of the platform's modules) and the
// observable event bus.
//
// One frame (Step):
//   clock advances -> Pump phases (network completions) -> input ->
//   Start of new components -> AfterStart phases (UI touch routing) ->
//   Update -> routines -> LateUpdate -> AfterLateUpdate phases (UI layout) ->
//   end of frame (freed objects, scene load).
// The engine knows no module by name: the UI, HTTP and the simulated AR
// world register their work as frame phases.
//
// Nothing of a running app is global: two engines in one process share no
// state. Everything here runs on the thread that runs the frame loop.
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/app_paths.h"
#include "platform/engine/deployment_config.h"
#include "platform/engine/event_bus.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/service_registry.h"
#include "platform/engine/time.h"

namespace vesk {

// What the app runs as: a phone (an Android one, or the simulated one of the
// headless runner and the tests), an iPhone, or a desktop program with a
// mouse. The AR framework differs on iOS in a few places (the rotation of a
// plane hit, for one); the code that works around such a difference asks here.
enum class RuntimePlatform { Phone, IPhone, Desktop };

struct EngineOptions {
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::uint32_t randomSeed = 1;
};

// Where a registered phase runs in the frame.
enum class FramePhase {
    Pump,             // first, before input: completions from outside (network, AR world)
    AfterStart,       // after Start of new components, before Update (touch routing)
    AfterLateUpdate,  // after LateUpdate, before the end of the frame (layout)
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time& time() { return time_; }
    SceneManager& scenes() { return scenes_; }
    Scene* activeScene() const { return scenes_.activeScene(); }
    Input& input() { return input_; }
    ServiceRegistry& services() { return services_; }
    EventBus& events() { return events_; }
    std::mt19937& random() { return random_; }
    RuntimePlatform runtimePlatform() const { return runtimePlatform_; }
    void setRuntimePlatform(RuntimePlatform platform) { runtimePlatform_ = platform; }
    Log& log() { return log_; }
    AppPaths& paths() { return paths_; }
    const AppPaths& paths() const { return paths_; }
    DeploymentConfig& deployment() { return deployment_; }
    const DeploymentConfig& deployment() const { return deployment_; }
    // A new id for a routine of this app (never 0).
    std::uint64_t NextRoutineId() { return nextRoutineId_++; }

    Vec2 screenSize() const { return {static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)}; }
    void setScreenSize(int width, int height);

    // Work a module runs in every frame at `where`, in the order added. The
    // AfterStart and AfterLateUpdate phases run only while a scene is loaded.
    // Returns an id for RemoveFramePhase.
    int AddFramePhase(FramePhase where, std::function<void()> fn);
    void RemoveFramePhase(int id);
    // A Pump phase (the HTTP client completes finished transfers here).
    int AddFramePump(std::function<void()> pump) { return AddFramePhase(FramePhase::Pump, std::move(pump)); }

    // The app went to the background (Pause) and came back (Resume). While
    // paused, Step does nothing: the clock, routines, frame phases (HTTP
    // completions, the AR world) and components all stand still, and what
    // was in flight is kept for the resume. Pause listeners run at once, in
    // the order added (the AR session stops and restarts here).
    void Pause();
    void Resume();
    bool paused() const { return paused_; }
    int AddPauseListener(std::function<void(bool paused)> listener);
    void RemovePauseListener(int id);

    // Runs one frame with the given step in seconds (the first frame's step is 0).
    void Step(double step);
    void RunFrames(int count, double step);
    // Runs frames of `step` until `seconds` of unscaled time have passed.
    void RunFor(double seconds, double step);

private:
    // Declared before the scenes so that they outlive every component.
    Log log_;
    AppPaths paths_;
    DeploymentConfig deployment_;
    Time time_;
    ServiceRegistry services_;
    EventBus events_;
    Input input_;
    SceneManager scenes_;
    std::mt19937 random_;
    int screenWidth_;
    int screenHeight_;
    RuntimePlatform runtimePlatform_ = RuntimePlatform::Phone;
    struct Phase {
        int id;
        FramePhase where;
        std::function<void()> fn;
    };
    void RunPhases(FramePhase where);
    std::vector<Phase> phases_;
    int nextPhaseId_ = 1;
    struct PauseListener {
        int id;
        std::function<void(bool)> fn;
    };
    std::vector<PauseListener> pauseListeners_;
    int nextPauseListenerId_ = 1;
    bool paused_ = false;
    std::uint64_t nextRoutineId_ = 1;
};

}  // namespace vesk
