#include "platform/engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace vesk {
namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;  // a hang guard
    while (!done() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    // Asked once more, so a condition that came true right at the deadline still counts.
    return done();
}

TEST(WorkerPoolTest, JobsRunOnAsManyThreadsAsThePoolHas) {
    WorkerPool pool(3);
    std::atomic<int> running{0}, most{0}, finished{0};
    for (int i = 0; i < 9; ++i) {
        pool.Post([&] {
            const int now = ++running;
            // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends
            // once now is stored or another thread has recorded at least as much.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(20ms);
            --running;
            ++finished;
        });
    }
    ASSERT_TRUE(WaitFor([&] { return finished == 9; }));
    EXPECT_GT(most.load(), 1);
    EXPECT_LE(most.load(), 3);
    // A job raises finished before it has returned, so the pool may still count it as busy for a
    // moment.
    EXPECT_TRUE(WaitFor([&] { return pool.Busy() == 0; }));
}

// A pool of no threads (the browser's): Post only queues; the frame loop's
// RunQueued runs the jobs in order, at least one a call, and stops once its
// budget is spent.
TEST(WorkerPoolTest, AFrameLoopPoolRunsItsJobsInBoundedSlices) {
    WorkerPool pool(0);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        pool.Post([&order, i] {
            std::this_thread::sleep_for(3ms);
            order.push_back(i);
        });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(pool.Busy(), 5u);
    EXPECT_EQ(pool.RunQueued(0us), 1u);           // the queue moves even with no time left
    const std::size_t ran = pool.RunQueued(5ms);  // a second 3 ms job starts only while under 5 ms
    EXPECT_GE(ran, 1u);
    EXPECT_LE(ran, 2u);
    while (pool.RunQueued(1s) > 0) {
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(pool.Busy(), 0u);
    EXPECT_GE(pool.longestJob(), 3ms);
}

// The virtual-time loops' wait: it ends when a job ends, and at once when
// the pool has nothing to do (no sleeping through idle frames).
TEST(WorkerPoolTest, WaitEndsWithAJobOrAtOnceWhenIdle) {
    WorkerPool pool(1);
    auto start = std::chrono::steady_clock::now();
    pool.Wait(2s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    pool.Post([] { std::this_thread::sleep_for(30ms); });
    start = std::chrono::steady_clock::now();
    pool.Wait(5s);
    EXPECT_EQ(pool.Busy(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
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
    // The one thread is occupied, so these stay queued; adding 100 makes a single one that ran
    // obvious in the sum.
    for (int i = 0; i < 5; ++i) pool->Post([&] { finished += 100; });
    // Without this wait the first job might still be queued when the pool goes, and be dropped
    // with the others.
    started.get_future().wait();
    pool.reset();
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace vesk
