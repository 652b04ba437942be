#pragma once
// Resumable routines: C++20 coroutines owned by the component that started
// them. A routine suspends on what it waits for (the next frame, seconds on
// the scaled or the real clock, a condition, an external signal such as an
// HTTP reply, or a child routine); the frame loop polls the innermost wait of
// each routine once per frame and resumes it when the wait is over.
//
// Destroying a routine destroys its coroutine frame without resuming it, and
// with it every awaiter in that frame (an HTTP awaiter cancels its request):
// the code after the wait never runs.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/engine/time.h"

namespace vesk {

class Engine;

enum class WaitKind : std::uint8_t { Ready, NextFrame, ScaledTime, RealTime, Condition, Signal, Child };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct Wait {
        WaitKind kind = WaitKind::Ready;
        bool signalled = false;           // Signal: set by an external completion
        std::int64_t frame = 0;           // NextFrame: resume on this frame or later
        double until = 0;                 // ScaledTime, RealTime
        std::function<bool()> condition;  // Condition: resume once it holds
        promise_type* child = nullptr;    // Child: the routine being awaited
    };

    struct promise_type {
        Wait wait;
        std::coroutine_handle<> continuation;  // the parent awaiting this routine
        bool finished = false;
        bool cancelled = false;
        std::uint64_t id = 0;
        // The app the routine runs in, and the clock its waits read; set when
        // it begins, inherited by the routines it awaits.
        Engine* engine = nullptr;
        const Time* clock = nullptr;
        const Time& Clock() const;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct FinalAwaiter {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(Handle h) noexcept {
                    auto& p = h.promise();
                    p.finished = true;
                    if (p.continuation) return p.continuation;
                    return std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return FinalAwaiter{};
        }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool finished() const { return !handle_ || handle_.promise().finished; }
    bool cancelled() const { return handle_ && handle_.promise().cancelled; }
    void Cancel() {
        if (handle_) handle_.promise().cancelled = true;
    }
    std::uint64_t id() const { return handle_ ? handle_.promise().id : 0; }

    // Runs the routine until its first wait (as starting a routine does), in
    // `engine`, its waits on `clock`.
    void Begin(std::uint64_t id, Engine* engine, const Time* clock);
    // Resumes the innermost waiting routine if its wait is over.
    // Returns true when this routine has finished.
    bool Step(const Time& clock);
    // What Step would look at: the wait of the innermost routine; null when
    // Step would resume nothing ever again (finished or cancelled).
    const Wait* InnermostWait() const {
        if (!handle_) return nullptr;
        const promise_type* p = &handle_.promise();
        if (p->finished || p->cancelled) return nullptr;
        while (p->wait.kind == WaitKind::Child && p->wait.child) p = p->wait.child;
        return p->finished ? nullptr : &p->wait;
    }

    // `co_await Child()` runs the child at once and resumes when it ends.
    auto operator co_await() && noexcept;

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// --- awaitables -----------------------------------------------------------

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait.kind = WaitKind::NextFrame;
        h.promise().wait.frame = h.promise().Clock().frameCount() + 1;
    }
    void await_resume() const noexcept {}
};

// Seconds on the scaled clock: stands still while the time scale is 0.
struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait.kind = WaitKind::ScaledTime;
        h.promise().wait.until = h.promise().Clock().time() + seconds;
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    double seconds;
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait.kind = WaitKind::RealTime;
        h.promise().wait.until = h.promise().Clock().unscaledTime() + seconds;
    }
    void await_resume() const noexcept {}
};

// Resumes on the first frame (from the next one on) on which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        h.promise().wait.kind = WaitKind::Condition;
        h.promise().wait.condition = std::move(condition);
    }
    void await_resume() const noexcept {}
};

// Base for awaiters completed from outside (network replies, AR requests):
// call Signal() when the result is in; the routine resumes on the frame loop.
class SignalAwaiter {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        promise_ = &h.promise();
        promise_->wait.kind = WaitKind::Signal;
        promise_->wait.signalled = false;
        OnSuspend();
    }

protected:
    virtual ~SignalAwaiter() = default;
    virtual void OnSuspend() = 0;
    // The app of the waiting routine (null for a routine never begun).
    Engine* engine() const { return promise_ ? promise_->engine : nullptr; }
    void Signal() {
        if (promise_) promise_->wait.signalled = true;
    }

private:
    Routine::promise_type* promise_ = nullptr;
};

inline auto Routine::operator co_await() && noexcept {
    struct ChildAwaiter {
        Routine child;
        promise_type* parent = nullptr;
        bool await_ready() const noexcept { return !child.handle_ || child.handle_.done(); }
        std::coroutine_handle<> await_suspend(Handle parentHandle) noexcept {
            parent = &parentHandle.promise();
            auto& cp = child.handle_.promise();
            cp.continuation = parentHandle;
            cp.id = parent->id;
            cp.engine = parent->engine;
            cp.clock = parent->clock;
            parent->wait.kind = WaitKind::Child;
            parent->wait.child = &cp;
            return child.handle_;
        }
        void await_resume() noexcept {
            if (parent) parent->wait = {};
        }
    };
    return ChildAwaiter{std::move(*this)};
}

}  // namespace vesk
