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
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/event_bus.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/service_registry.h"
#include "platform/engine/time.h"

namespace vesk {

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

    // The engine whose frame loop is running (the last one constructed).
    static Engine* Current();

    Time& time() { return time_; }
    SceneManager& scenes() { return scenes_; }
    Scene* activeScene() const { return scenes_.activeScene(); }
    Input& input() { return input_; }
    ServiceRegistry& services() { return services_; }
    EventBus& events() { return events_; }
    std::mt19937& random() { return random_; }

    Vec2 screenSize() const { return {static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)}; }
    void setScreenSize(int width, int height);

    // Work a module runs in every frame at `where`, in the order added. The
    // AfterStart and AfterLateUpdate phases run only while a scene is loaded.
    // Returns an id for RemoveFramePhase.
    int AddFramePhase(FramePhase where, std::function<void()> fn);
    void RemoveFramePhase(int id);
    // A Pump phase (the HTTP client completes finished transfers here).
    int AddFramePump(std::function<void()> pump) { return AddFramePhase(FramePhase::Pump, std::move(pump)); }
    void RemoveFramePump(int id) { RemoveFramePhase(id); }

    // Runs one frame with the given step in seconds (the first frame's step is 0).
    void Step(double step);
    void RunFrames(int count, double step);
    // Runs frames of `step` until `seconds` of unscaled time have passed.
    void RunFor(double seconds, double step);

private:
    // Declared before the scenes so that they outlive every component.
    Time time_;
    ServiceRegistry services_;
    EventBus events_;
    Input input_;
    SceneManager scenes_;
    std::mt19937 random_;
    int screenWidth_;
    int screenHeight_;
    struct Phase {
        int id;
        FramePhase where;
        std::function<void()> fn;
    };
    void RunPhases(FramePhase where);
    std::vector<Phase> phases_;
    int nextPhaseId_ = 1;
    Engine* previous_ = nullptr;
};

// Short-hands for the running engine.
Engine& CurrentEngine();
ServiceRegistry& Platform();

}  // namespace vesk
