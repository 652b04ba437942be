/*
 * Drives a component's frame hooks, its enable and disable callbacks and its routines. Two bits in
 * frameHooks_ tell whether Update and LateUpdate are still wanted. A routine begins at once in
 * StartRoutine, is kept if it has not finished, advances in StepRoutines and leaves the list in
 * ReapRoutines. Routine code may destroy the component, so destroyed_ is checked again after it
 * has run.
 */
#include "platform/engine/component.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace vesk {
namespace {
// Taking fn by value makes the coroutine own it during the wait; a reference would dangle once
// Invoke had returned.
Routine DelayedCall(std::function<void()> fn, double seconds) {
    co_await WaitForSeconds(seconds);
    fn();
}
}  // namespace

// Reaching the base version means there is no work of its own here, so it clears its bit. An
// override that calls it clears the bit as well.
void Component::Update() {
    frameHooks_ &= static_cast<std::uint8_t>(~kUpdateHook);
}
void Component::LateUpdate() {
    frameHooks_ &= static_cast<std::uint8_t>(~kLateUpdateHook);
}

void Component::SetProcessing(bool on) {
    if (!on) {
        frameHooks_ = 0;  // the lists drop it when they next run
        return;
    }
    // Both bits are set again without knowing which hooks are overridden; the base versions clear
    // the unneeded ones when they run.
    frameHooks_ = kUpdateHook | kLateUpdateHook;
    if (object_ && !destroyed_) object_->scene().Relist(*this);
}

Scene& Component::scene() const {
    return object_->scene();
}
Engine& Component::engine() const {
    return object_->scene().engine();
}

void Component::setEnabled(bool value) {
    if (enabled_ == value || destroyed_) return;
    enabled_ = value;
    // On an inactive object or in a scene still being built, only the flag changes and no callback
    // runs here.
    if (!object_ || !object_->activeInHierarchy() || object_->scene().building()) return;
    if (value) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        // Awake may have disabled the component again, hence the second look at enabled_. The flag
        // is set before OnEnable, so disabling from inside it still gets the matching OnDisable.
        if (!onEnableCalled_ && enabled_) {
            onEnableCalled_ = true;
            OnEnable();
        }
    } else if (onEnableCalled_) {
        onEnableCalled_ = false;
        OnDisable();
    }
}

// Returns 0 only for an invalid routine on this path; a valid one gets its id even if it is
// refused or finishes while starting, so an id doesn't prove that it is running.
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
    if (!routine.finished()) {
        routines_.push_back(std::move(routine));
        object_->scene().RoutineStarted(*this);
    }
    return id;
}

void Component::StopRoutine(std::uint64_t id) {
    // Cancelled entries stay in the list until ReapRoutines, so a routine can stop itself or
    // another without shifting the indexes StepRoutines is using.
    for (auto& r : routines_)
        if (r.id() == id) r.Cancel();
    if (routineOwner_) object_->scene().RoutineStopped(*this);
}

void Component::StopAllRoutines() {
    for (auto& r : routines_) r.Cancel();
    if (routineOwner_) object_->scene().RoutineStopped(*this);
}

std::uint64_t Component::Invoke(std::function<void()> fn, double seconds) {
    return StartRoutine(DelayedCall(std::move(fn), seconds));
}

std::size_t Component::RoutineCount() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                  [](const Routine& r) { return !r.finished() && !r.cancelled(); }));
}

bool Component::StepRoutines(const Time& clock, Due& due) {
    bool finished = false;
    // The count is fixed first, so routines started during this pass wait for the next one; the
    // second bound covers a list that has shrunk.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        if (destroyed_) return finished;
        auto& r = routines_[i];
        if (r.cancelled() || r.finished()) continue;
        // Step stands on the left of || so that it runs even when an earlier routine has already
        // finished.
        finished = routines_[i].Step(clock) || finished;
    }
    if (!destroyed_) due = RoutinesDue();
    return finished;
}

// Finds the earliest wake-up on each clock: scaled waits until 5.0 and 3.5 with a real-time wait
// until 9.0 give 3.5 and 9.0. Infinity means nothing waits on that clock.
Component::Due Component::RoutinesDue() const {
    Due due{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (const Routine& r : routines_) {
        const Routine::Wait* wait = r.InnermostWait();
        if (!wait) continue;  // finished or cancelled: never resumed again
        switch (wait->kind) {
            case WaitKind::ScaledTime:
                due.scaled = std::min(due.scaled, wait->until);
                break;
            case WaitKind::RealTime:
                due.real = std::min(due.real, wait->until);
                break;
            default:
                // Other kinds of wait have no time to compare, so one of them decides the result
                // for the whole component.
                return Due{};
        }
    }
    return due;
}

void Component::ReapRoutines() {
    std::erase_if(routines_, [](const Routine& r) { return r.finished() || r.cancelled(); });
}

}  // namespace vesk
