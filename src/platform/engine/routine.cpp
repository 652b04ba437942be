#include "platform/engine/routine.h"

#include <exception>
#include <string>

#include "platform/engine/log.h"

namespace vesk {
namespace {
const Time* routineClock = nullptr;
const Time& FallbackClock() {
    static Time t;
    return t;
}

bool WaitIsOver(Routine::Wait& w, const Time& clock) {
    switch (w.kind) {
        case WaitKind::Ready: return true;
        case WaitKind::NextFrame: return clock.frameCount() >= w.frame;
        case WaitKind::ScaledTime: return clock.time() + kTimeEpsilon >= w.until;
        case WaitKind::RealTime: return clock.unscaledTime() + kTimeEpsilon >= w.until;
        case WaitKind::Condition: return !w.condition || w.condition();
        case WaitKind::Signal: return w.signalled;
        case WaitKind::Child: return false;
    }
    return true;
}
}  // namespace

const Time& RoutineClock() { return routineClock ? *routineClock : FallbackClock(); }
void SetRoutineClock(const Time* clock) { routineClock = clock; }

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Unhandled exception in a routine: ") + e.what());
    } catch (...) {
        Log::Error("Unhandled exception in a routine");
    }
}

void Routine::Begin(std::uint64_t routineId) {
    if (!handle_ || handle_.done()) return;
    handle_.promise().id = routineId;
    handle_.resume();
}

bool Routine::Step(const Time& clock) {
    if (!handle_) return true;
    promise_type* p = &handle_.promise();
    if (p->finished) return true;
    if (p->cancelled) return false;
    while (p->wait.kind == WaitKind::Child && p->wait.child) p = p->wait.child;
    if (p->finished || !WaitIsOver(p->wait, clock)) return false;
    p->wait = {};
    // Keep the handle: resuming may move this Routine object (its owner's
    // list can grow while the routine runs).
    Handle top = handle_;
    Handle::from_promise(*p).resume();
    return top.promise().finished;
}

}  // namespace vesk
