/*
 * Drives a coroutine from its first run to its end. Begin runs it up to its first wait; after that
 * Step follows the chain of awaited children to the innermost one, tests that wait against the
 * clock and resumes it once it is over.
 */
#include "platform/engine/routine.h"

#include <exception>
#include <string>

#include "platform/engine/engine.h"

namespace vesk {
namespace {
// What a routine that was never begun reads: a clock at zero, never advanced.
const Time kStoppedClock{};

bool WaitIsOver(Routine::Wait& w, const Time& clock) {
    switch (w.kind) {
        case WaitKind::Ready:
            return true;
        case WaitKind::NextFrame:
            return clock.frameCount() >= w.frame;
        case WaitKind::ScaledTime:
            return clock.time() + kTimeEpsilon >= w.until;
        case WaitKind::RealTime:
            return clock.unscaledTime() + kTimeEpsilon >= w.until;
        case WaitKind::Condition:
            return !w.condition || w.condition();
        case WaitKind::Signal:
            return w.signalled;
        // Never over by itself: the child's own wait is tested instead, and the child's end
        // resumes the parent.
        case WaitKind::Child:
            return false;
    }
    return true;
}
}  // namespace

const Time& Routine::promise_type::Clock() const {
    return clock ? *clock : kStoppedClock;
}

// Rethrows to learn the exception's type. The coroutine then reaches its final suspend, so a
// waiting parent carries on.
void Routine::promise_type::unhandled_exception() {
    std::string what = "Unhandled exception in a routine";
    try {
        throw;
    } catch (const std::exception& e) {
        what += std::string(": ") + e.what();
    } catch (...) {
    }
    if (engine) engine->log().Error(what);
}

void Routine::Begin(std::uint64_t routineId, Engine* engine, const Time* clock) {
    if (!handle_ || handle_.done()) return;
    auto& p = handle_.promise();
    p.id = routineId;
    p.engine = engine;
    p.clock = clock;
    handle_.resume();
}

bool Routine::Step(const Time& clock) {
    if (!handle_) return true;
    promise_type* p = &handle_.promise();
    if (p->finished) return true;
    if (p->cancelled) return false;
    while (p->wait.kind == WaitKind::Child && p->wait.child) p = p->wait.child;
    if (p->finished || !WaitIsOver(p->wait, clock)) return false;
    // Cleared first, because the next awaiter fills in only its own fields.
    p->wait = {};
    // Keep the handle: resuming may move this Routine object (its owner's
    // list can grow while the routine runs).
    Handle top = handle_;
    Handle::from_promise(*p).resume();
    // A child that ends resumes its parent within the same call, so one step can finish the whole
    // chain.
    return top.promise().finished;
}

}  // namespace vesk
