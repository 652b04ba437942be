#include "platform/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/event_system.h"
#include "platform/routine.h"

namespace vesk {

void ProcessLayoutRebuilds();  // ui_rect.cpp

namespace {
Engine* currentEngine = nullptr;
}

Engine::Engine(EngineOptions options)
    : eventSystem_(std::make_unique<EventSystem>(*this)),
      scenes_(*this),
      random_(options.randomSeed),
      screenWidth_(options.screenWidth),
      screenHeight_(options.screenHeight),
      previous_(currentEngine) {
    currentEngine = this;
    SetRoutineClock(&time_);
}

Engine::~Engine() {
    // Scenes die before the services their components may still call.
    scenes_.Unload();
    if (currentEngine == this) {
        currentEngine = previous_;
        SetRoutineClock(previous_ ? &previous_->time_ : nullptr);
    }
}

Engine* Engine::Current() { return currentEngine; }

Engine& CurrentEngine() {
    assert(currentEngine);
    return *currentEngine;
}

ServiceRegistry& Platform() { return CurrentEngine().services(); }

void Engine::setScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

int Engine::AddFramePump(std::function<void()> pump) {
    int id = nextPumpId_++;
    pumps_.push_back({id, std::move(pump)});
    return id;
}

void Engine::RemoveFramePump(int id) {
    std::erase_if(pumps_, [id](const Pump& p) { return p.id == id; });
}

void Engine::Step(double step) {
    currentEngine = this;
    SetRoutineClock(&time_);
    time_.BeginFrame(step);
    for (std::size_t i = 0; i < pumps_.size(); ++i) pumps_[i].fn();
    input_.BeginFrame();
    Scene* scene = scenes_.activeScene();
    if (scene) {
        scene->RunStart();
        eventSystem_->ProcessTouches();
        scene->RunUpdate();
        scene->RunRoutines();
        scene->RunLateUpdate();
        ProcessLayoutRebuilds();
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
