#pragma once
// The app's frame loop and everything one running app owns: clock, scenes,
// input, UI event system, services and the observable event bus.
//
// One frame (Step):
//   clock advances -> frame pumps (network completions) -> input ->
//   Start of new components -> UI events (clicks) -> Update -> routines ->
//   LateUpdate -> UI layout -> end of frame (freed objects, scene load).
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/event_bus.h"
#include "platform/input.h"
#include "platform/scene_manager.h"
#include "platform/services.h"
#include "platform/time.h"

namespace vesk {

// What the app runs as: a phone (the real one, or the simulated one of the
// headless runner and the tests), or a desktop program with a mouse.
enum class RuntimePlatform { Phone, Desktop };

struct EngineOptions {
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::uint32_t randomSeed = 1;
};

class EventSystem;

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
    EventSystem& eventSystem() { return *eventSystem_; }
    ServiceRegistry& services() { return services_; }
    EventBus& events() { return events_; }
    std::mt19937& random() { return random_; }
    RuntimePlatform runtimePlatform() const { return runtimePlatform_; }
    void setRuntimePlatform(RuntimePlatform platform) { runtimePlatform_ = platform; }

    Vec2 screenSize() const { return {static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)}; }
    void setScreenSize(int width, int height);

    // Work run at the start of every frame, before input and components
    // (the HTTP client completes finished transfers here).
    int AddFramePump(std::function<void()> pump);
    void RemoveFramePump(int id);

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
    std::unique_ptr<EventSystem> eventSystem_;
    SceneManager scenes_;
    std::mt19937 random_;
    int screenWidth_;
    int screenHeight_;
    RuntimePlatform runtimePlatform_ = RuntimePlatform::Phone;
    struct Pump {
        int id;
        std::function<void()> fn;
    };
    std::vector<Pump> pumps_;
    int nextPumpId_ = 1;
    Engine* previous_ = nullptr;
};

// Short-hands for the running engine.
Engine& CurrentEngine();
ServiceRegistry& Platform();

}  // namespace vesk
