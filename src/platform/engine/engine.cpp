#include "platform/engine/engine.h"

#include <algorithm>

#include "platform/engine/routine.h"

namespace vesk {

Engine::Engine(EngineOptions options)
    : scenes_(*this),
      random_(options.randomSeed),
      screenWidth_(options.screenWidth),
      screenHeight_(options.screenHeight) {}

Engine::~Engine() {
    // Scenes die before the services their components may still call.
    scenes_.Unload();
}

void Engine::setScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

int Engine::AddFramePhase(FramePhase where, std::function<void()> fn) {
    int id = nextPhaseId_++;
    phases_.push_back({id, where, std::move(fn)});
    return id;
}

void Engine::RemoveFramePhase(int id) {
    std::erase_if(phases_, [id](const Phase& p) { return p.id == id; });
}

void Engine::RunPhases(FramePhase where) {
    // By index, and each called through a copy: a phase may add or remove
    // phases (a UI made in a pump installs the UI's phases) and so move the list.
    for (std::size_t i = 0; i < phases_.size(); ++i) {
        if (phases_[i].where != where) continue;
        auto fn = phases_[i].fn;
        fn();
    }
}

void Engine::Pause() {
    if (paused_) return;
    paused_ = true;
    auto listeners = pauseListeners_;  // a listener may add or remove listeners
    for (auto& l : listeners) l.fn(true);
    events_.Emit("lifecycle", "pause");
}

void Engine::Resume() {
    if (!paused_) return;
    paused_ = false;
    auto listeners = pauseListeners_;
    for (auto& l : listeners) l.fn(false);
    events_.Emit("lifecycle", "resume");
}

int Engine::AddPauseListener(std::function<void(bool)> listener) {
    int id = nextPauseListenerId_++;
    pauseListeners_.push_back({id, std::move(listener)});
    return id;
}

void Engine::RemovePauseListener(int id) {
    std::erase_if(pauseListeners_, [id](const PauseListener& l) { return l.id == id; });
}

void Engine::Step(double step) {
    if (paused_) return;
    time_.BeginFrame(step);
    RunPhases(FramePhase::Pump);
    input_.BeginFrame();
    Scene* scene = scenes_.activeScene();
    if (scene) {
        scene->RunStart();
        RunPhases(FramePhase::AfterStart);
        scene->RunUpdate();
        scene->RunRoutines();
        scene->RunLateUpdate();
        RunPhases(FramePhase::AfterLateUpdate);
        scene->EndFrame();
    }
    scenes_.ProcessPendingLoad();
}

void Engine::RunFrames(int count, double step) {
    for (int i = 0; i < count; ++i) Step(step);
}

void Engine::RunFor(double seconds, double step) {
    const double end = time_.unscaledTime() + seconds;
    while (time_.unscaledTime() + kTimeEpsilon < end) Step(step);
}

}  // namespace vesk
