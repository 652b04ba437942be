/*
 * Checks how a worker pool runs, drops and waits for jobs, using real threads and short sleeps.
 * Jobs go in either through Post or through BackgroundJob::Start, whose handle gives ready() and
 * result(). Tests that need queued work first occupy the workers, then let them go and poll with a
 * time limit. The last test goes through an Engine's own pool and WaitForPendingWork instead.
 */
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/engine.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Holds every worker of a pool until released, so jobs queue up behind it.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    void Block(WorkerPool& pool) {
        // One blocking job per thread, each with its own copy of the shared future, so a single
        // set_value releases them all.
        for (int i = 0; i < pool.threadCount(); ++i) pool.Post([f = opened] { f.wait(); });
    }
};

bool WaitReady(const std::function<bool()>& ready) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;  // a hang guard
    while (!ready() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    return ready();
}

TEST(WorkerPoolTest, ResultsAreReadyOnceTheJobHasRunAndJobsRunInParallel) {
    WorkerPool pool(3);
    std::atomic<int> running{0}, most{0};
    std::vector<BackgroundJob<int>> jobs;
    for (int i = 0; i < 9; ++i) {
        jobs.push_back(BackgroundJob<int>::Start(pool, [i, &running, &most] {
            const int now = ++running;
            // Raises most to now unless it is already as high. A failed exchange reloads seen:
            // with now 2 and another thread having stored 3, the loop ends.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(20ms);
            --running;
            return i * i;
        }));
    }
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(WaitReady([&] { return jobs[static_cast<std::size_t>(i)].ready(); }));
        EXPECT_EQ(jobs[static_cast<std::size_t>(i)].result(), i * i);
    }
    EXPECT_GT(most.load(), 1);
    EXPECT_LE(most.load(), 3);
    EXPECT_TRUE(WaitReady([&] { return pool.Pending() == 0; }));
}

TEST(WorkerPoolTest, AJobNobodyWaitsForAnyMoreNeverRuns) {
    WorkerPool pool(2);
    Gate gate;
    gate.Block(pool);
    std::atomic<bool> ran{false};
    auto kept = BackgroundJob<int>::Start(pool, [] { return 7; });
    {
        auto dropped = BackgroundJob<int>::Start(pool, [&ran] {
            ran = true;
            return 1;
        });
    }
    gate.open.set_value();
    ASSERT_TRUE(WaitReady([&] { return kept.ready(); }));
    // An idle pool means a job still queued would have run by now, so ran is final.
    ASSERT_TRUE(WaitReady([&] { return pool.Pending() == 0; }));
    EXPECT_FALSE(ran);
}

TEST(WorkerPoolTest, DestroyingThePoolFinishesRunningJobsAndDropsQueuedOnes) {
    std::atomic<int> finished{0};
    auto pool = std::make_unique<WorkerPool>(1);
    std::promise<void> started;
    pool->Post([&] {
        started.set_value();
        std::this_thread::sleep_for(50ms);
        ++finished;
    });
    for (int i = 0; i < 5; ++i) pool->Post([&] { finished += 100; });
    // Without this wait, reset() could come while the first job is still queued.
    started.get_future().wait();
    pool.reset();
    // One queued job running would make this 101 or more.
    EXPECT_EQ(finished, 1);
}

// The headless loop's wait: it returns as soon as a job ends, and at once when
// nothing is pending (no sleeping through idle frames).
TEST(WorkerPoolTest, PendingWorkWaitEndsWithTheJobOrAtOnceWhenIdle) {
    Engine engine;
    WorkerPool& pool = Workers(engine);
    EXPECT_EQ(&pool, &Workers(engine));
    auto start = std::chrono::steady_clock::now();
    WaitForPendingWork(engine, 2s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    auto job = BackgroundJob<int>::Start(pool, [] {
        std::this_thread::sleep_for(30ms);
        return 1;
    });
    start = std::chrono::steady_clock::now();
    while (!job.ready() && std::chrono::steady_clock::now() - start < 10s) WaitForPendingWork(engine, 5s);
    EXPECT_TRUE(job.ready());
    // Below the 5s limit of one wait, so the job's end must have woken it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

}  // namespace
}  // namespace vesk
