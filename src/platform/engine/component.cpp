#include "platform/engine/component.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace vesk {
namespace {
Routine DelayedCall(std::function<void()> fn, double seconds) {
    co_await WaitForSeconds(seconds);
    fn();
}
}  // namespace

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

bool Component::isActiveAndEnabled() const {
    return !destroyed_ && enabled_ && object_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool value) {
    if (enabled_ == value || destroyed_) return;
    enabled_ = value;
    if (!object_ || !object_->activeInHierarchy() || object_->scene().building()) return;
    if (value) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        if (!onEnableCalled_ && enabled_) {
            onEnableCalled_ = true;
            OnEnable();
        }
    } else if (onEnableCalled_) {
        onEnableCalled_ = false;
        OnDisable();
    }
}

std::uint64_t Component::StartRoutine(Routine routine) {
    if (!routine.valid()) return 0;
    Engine& app = engine();
    std::uint64_t id = app.NextRoutineId();
    if (destroyed_) return id;  // never runs
    if (!object_->activeInHierarchy()) {
        app.log().Warning("Routine couldn't be started because the object '" + object_->name() + "' is inactive");
        return id;
    }
    routine.Begin(id, &app, &app.time());
    if (destroyed_) return id;  // the routine destroyed its owner while starting
    if (!routine.finished()) routines_.push_back(std::move(routine));
    return id;
}

void Component::StopRoutine(std::uint64_t id) {
    for (auto& r : routines_)
        if (r.id() == id) r.Cancel();
}

void Component::StopAllRoutines() {
    for (auto& r : routines_) r.Cancel();
}

std::uint64_t Component::Invoke(std::function<void()> fn, double seconds) {
    return StartRoutine(DelayedCall(std::move(fn), seconds));
}

std::size_t Component::RoutineCount() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [](const Routine& r) {
        return !r.finished() && !r.cancelled();
    }));
}

void Component::StepRoutines() {
    const Time& clock = engine().time();
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        if (destroyed_) return;
        auto& r = routines_[i];
        if (r.cancelled() || r.finished()) continue;
        routines_[i].Step(clock);
    }
}

void Component::ReapRoutines() {
    std::erase_if(routines_, [](const Routine& r) { return r.finished() || r.cancelled(); });
}

}  // namespace vesk
