/*
 * Each worker loops in Run, taking the oldest job under the mutex and running it unlocked. The
 * same mutex guards the queue, the stop flag and finishedCount_, which rises with each finished
 * job so that WaitForAny can notice it. The engine helpers at the end create the pool on demand
 * and pick what a waiting frame loop sleeps on.
 */
#include "platform/worker_pool.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/http_client.h"

namespace vesk {

int WorkerPool::DefaultThreadCount() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1. Six
    // cores give 3, sixteen give 4.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

WorkerPool::WorkerPool(int threads) {
    threads = std::max(1, threads);
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Dropped jobs leave the count here; running ones subtract themselves in Run.
        pending_.fetch_sub(queue_.size(), std::memory_order_acq_rel);
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(job));
        pending_.fetch_add(1, std::memory_order_acq_rel);
    }
    wake_.notify_one();
}

void WorkerPool::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // A job must not throw: an exception leaving a thread function terminates the process.
        job();
        job = nullptr;  // what the job captured goes before it counts as finished
        lock.lock();
        ++finishedCount_;
        pending_.fetch_sub(1, std::memory_order_acq_rel);
        finished_.notify_all();
    }
}

void WorkerPool::WaitForAny(std::chrono::microseconds maxWait) {
    std::unique_lock lock(mutex_);
    if (pending_.load(std::memory_order_acquire) == 0) return;
    // Comparing with this snapshot keeps a spurious wake-up from ending the wait early.
    const std::uint64_t seen = finishedCount_;
    finished_.wait_for(lock, maxWait, [&] { return finishedCount_ != seen; });
}

WorkerPool& Workers(Engine& engine) {
    if (auto* pool = engine.services().Get<WorkerPool>()) return *pool;
    return engine.services().Set<WorkerPool>(std::make_unique<WorkerPool>());
}

void WaitForPendingWork(Engine& engine, std::chrono::microseconds maxWait) {
    if (auto* http = engine.services().Get<HttpClient>(); http && http->InFlight() > 0) {
        http->Wait(maxWait);
    } else if (auto* pool = engine.services().Get<WorkerPool>(); pool && pool->Pending() > 0) {
        pool->WaitForAny(maxWait);
    }
}

}  // namespace vesk
