#pragma once
// Threads for CPU-heavy work that must not stall a frame (encoding camera
// pictures). Jobs run in the order they were posted, on as many threads as
// the pool has. Nothing calls back from a worker: a job leaves its result in
// state it shares with its poster, who reads it on the frame loop (see
// BackgroundJob below).
//
// Post and the queries run on the frame loop; the jobs on the workers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk {

class Engine;

class WorkerPool {
public:
    // Half the machine's cores, at least one and at most four: the frame
    // loop and the rest of the system keep theirs.
    static int DefaultThreadCount();

    explicit WorkerPool(int threads = DefaultThreadCount());
    // Waits for the jobs that are running; queued ones never run.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> job);

    int threadCount() const { return static_cast<int>(threads_.size()); }
    // Jobs posted and not yet finished (queued or running).
    std::size_t Pending() const { return pending_.load(std::memory_order_acquire); }
    // Sleeps until a job finishes or `maxWait` has passed; returns at once
    // when nothing is pending.
    void WaitForAny(std::chrono::microseconds maxWait);

private:
    void Run();

    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;      // workers: a job was posted, or stop
    std::condition_variable finished_;  // WaitForAny: a job finished
    std::deque<std::function<void()>> queue_;
    std::atomic<std::size_t> pending_{0};
    std::uint64_t finishedCount_ = 0;
    bool stopping_ = false;
};

// The running engine's pool, created on first use.
WorkerPool& Workers(Engine& engine);

// A result computed on a worker and read on the frame loop. The poster keeps
// the handle; once ready() is true the result may be read and never changes.
// Dropping every handle before the job has started means it never runs.
template <typename T>
class BackgroundJob {
public:
    BackgroundJob() = default;

    // Runs `work` on the pool; its result becomes the job's.
    static BackgroundJob Start(WorkerPool& pool, std::function<T()> work) {
        BackgroundJob job;
        job.state_ = std::make_shared<State>();
        std::weak_ptr<State> weak = job.state_;
        pool.Post([weak, work = std::move(work)]() mutable {
            std::shared_ptr<State> state = weak.lock();
            if (!state) return;  // nobody wants the result any more
            state->result = work();
            work = nullptr;  // frees what the work held (the pixels) before the result is read
            state->ready.store(true, std::memory_order_release);
        });
        return job;
    }

    bool valid() const { return state_ != nullptr; }
    bool ready() const { return state_ && state_->ready.load(std::memory_order_acquire); }
    // Only once ready().
    const T& result() const { return state_->result; }

private:
    struct State {
        std::atomic<bool> ready{false};
        T result{};
    };
    std::shared_ptr<State> state_;
};

// For frame loops that run in virtual time (the headless runner, tests):
// while a network transfer or a background job is in flight, waits up to
// `maxWait` for it, so virtual time keeps pace with the real work.
void WaitForPendingWork(Engine& engine, std::chrono::microseconds maxWait);

}  // namespace vesk
