#pragma once
// A few threads for CPU-heavy work that must not stall a frame, such as
// decoding a large picture. A routine hands the work over with
// `T result = co_await RunInBackground(fn);` and resumes on the frame loop
// once it is done; the work itself touches nothing of the frame loop's.
//
// Destroying a waiting routine leaves its work to finish unseen. Destroying
// the pool (with the engine's services) drops work not yet started and waits
// for the running jobs. Without a pool the work runs at once, inline.
//
// A pool of no threads (the browser's main-thread build) queues the jobs for
// the frame loop, which runs them with RunQueued in slices of bounded time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/engine/routine.h"

namespace vesk {

class Engine;

class WorkerPool {
public:
    // `threads` 0: a pool for a frame loop (RunQueued), as in the browser's
    // main-thread build, which has no threads whatever it is asked for.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> job);
    int threads() const { return static_cast<int>(threads_.size()); }

    // Jobs queued or running.
    std::size_t Busy() const;
    // Sleeps until a job finishes or maxWait has passed; returns at once when
    // nothing is queued or running. A frame loop in virtual time calls it so
    // that time keeps pace with the work it waits for, as with the network.
    void Wait(std::chrono::microseconds maxWait);

    // A pool of no threads: runs queued jobs, in the order posted, until
    // `budget` has been spent (at least one job, so the queue always moves);
    // returns how many ran. A job is not cut: one longer than the budget
    // makes its frame that much longer (longestJob() tells).
    std::size_t RunQueued(std::chrono::microseconds budget);
    std::chrono::microseconds longestJob() const { return longestJob_; }

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::chrono::microseconds longestJob_{0};
};

// Half the machine's cores, two to four: the frame loop and the rest of the
// system keep theirs, and a burst of work (twenty camera pictures to encode)
// still spreads.
int DefaultWorkerThreads();

// Gives the engine a pool (once; later calls return the same pool).
WorkerPool& InstallWorkerPool(Engine& engine, int threads = DefaultWorkerThreads());

// The engine's pool, or null.
WorkerPool* PoolOf(Engine* engine);

template <typename T>
class BackgroundAwaiter {
public:
    explicit BackgroundAwaiter(std::function<T()> work) : state_(std::make_shared<State>()) {
        state_->work = std::move(work);
    }

    bool await_ready() const noexcept { return false; }
    // Without a pool in the routine's engine the work runs here and now.
    bool await_suspend(Routine::Handle h) {
        WorkerPool* pool = PoolOf(h.promise().engine);
        if (!pool) {
            state_->result = state_->work();
            return false;
        }
        std::shared_ptr<State> state = state_;
        pool->Post([state] {
            state->result = state->work();
            state->work = nullptr;
            state->done.store(true, std::memory_order_release);
        });
        h.promise().wait.kind = WaitKind::Condition;
        h.promise().wait.condition = [state] { return state->done.load(std::memory_order_acquire); };
        return true;
    }
    T await_resume() { return std::move(*state_->result); }

private:
    struct State {
        std::function<T()> work;
        std::optional<T> result;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_;
};

template <typename Fn>
auto RunInBackground(Fn work) -> BackgroundAwaiter<decltype(work())> {
    return BackgroundAwaiter<decltype(work())>(std::function<decltype(work())()>(std::move(work)));
}

}  // namespace vesk
