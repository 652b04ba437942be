/*
 * Runs posted jobs either on the pool's own threads or, when it has none, on whichever thread
 * calls RunQueued. Post puts a job in a queue guarded by mutex_ and signals wake_; Run or
 * RunQueued takes it from the front, executes it unlocked and signals finished_, on which Wait
 * sleeps. The queue length plus running_ is the measure of unfinished work.
 */
#include "platform/engine/worker_pool.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace vesk {

WorkerPool::WorkerPool(int threads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // The browser's main-thread build has no threads: jobs wait for the frame loop's RunQueued.
    threads = 0;
#endif
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker that has just tested its condition but is not yet asleep
        // cannot miss the wake-up.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::size_t WorkerPool::RunQueued(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t ran = 0;
    // The budget is looked at only between jobs: with 4 ms and jobs of 3 ms, two run and the call
    // takes about 6 ms.
    while (ran == 0 || Clock::now() - start < budget) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || jobs_.empty()) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Raised under the same lock as the pop, so Busy never sees the job in neither count.
            ++running_;
        }
        const auto began = Clock::now();
        job();
        // Releases what the job captured before it is counted as finished.
        job = nullptr;
        longestJob_ =
            std::max(longestJob_, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began));
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        finished_.notify_all();
        ++ran;
    }
    return ran;
}

std::size_t WorkerPool::Busy() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + running_;
}

void WorkerPool::Wait(std::chrono::microseconds maxWait) {
    std::unique_lock lock(mutex_);
    const std::size_t busy = jobs_.size() + running_;
    if (busy == 0) return;
    // Comparing with the count at entry keeps a spurious wake-up from ending the wait.
    finished_.wait_for(lock, maxWait, [&] { return jobs_.size() + running_ < busy; });
}

void WorkerPool::Run() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping is tested before the queue, so no further job starts once the destructor
            // has begun.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        job();
        job = nullptr;
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        finished_.notify_all();
    }
}

int DefaultWorkerThreads() {
    // hardware_concurrency may return 0 when unknown, which gives 2; 6 cores give 3 and 16 give 4.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 2, 4);
}

WorkerPool& InstallWorkerPool(Engine& engine, int threads) {
    // An existing pool wins, and the thread count asked for is then ignored.
    if (auto* existing = engine.services().Get<WorkerPool>()) return *existing;
    return engine.services().Set<WorkerPool>(std::make_unique<WorkerPool>(threads));
}

WorkerPool* PoolOf(Engine* engine) {
    return engine ? engine->services().Get<WorkerPool>() : nullptr;
}

}  // namespace vesk
