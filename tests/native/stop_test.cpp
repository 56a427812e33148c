/*
 * Checks the stop machinery and the per-thread random numbers. A StopSource's waitFor returns
 * false once requestStop has been called. A RunBinding makes a run the thread's current one for
 * its scope, so throwIfStopped throws RunStopped only while a stopped run is bound. Copies of a
 * StopSource stop together, and stop callbacks run once unless removed. threadRandomBetween is
 * checked for inclusive bounds and for differing sequences on two threads given the same third
 * argument.
 */
#include "platform/stop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/thread_random.h"

namespace fr {
namespace {

using namespace std::chrono_literals;

TEST(StopSource, AWaitWakesAtOnceWhenTheRunIsStopped) {
    StopSource run;
    bool timedOut = true;
    const auto begin = std::chrono::steady_clock::now();
    std::thread waiter([&] { timedOut = run.waitFor(30s); });
    // The 20 ms sleep lets the waiter block before the stop; the 10 s bound shows it woke long
    // before its 30 s limit.
    std::this_thread::sleep_for(20ms);
    run.requestStop();
    waiter.join();
    EXPECT_FALSE(timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    EXPECT_FALSE(run.waitFor(30s)) << "a stopped run never waits again";
}

TEST(StopSource, ThreadsOutsideARunAreNeverStopped) {
    EXPECT_EQ(currentRun(), nullptr);
    EXPECT_NO_THROW(throwIfStopped());
    StopSource run;
    {
        RunBinding bind(run);
        ASSERT_NE(currentRun(), nullptr);
        EXPECT_TRUE(*currentRun() == run);
        run.requestStop();
        EXPECT_THROW(throwIfStopped(), RunStopped);
    }
    EXPECT_EQ(currentRun(), nullptr);
    EXPECT_NO_THROW(throwIfStopped());
}

TEST(StopSource, ABoundThreadKeepsItsRunAfterTheRunObjectIsGone) {
    auto run = std::make_unique<StopSource>();
    // The copy shares the run's stop state, so stopping it stops the run the binding still holds.
    const StopSource copy = *run;
    RunBinding bind(*run);
    run.reset();  // the object that made the run is destroyed; the binding holds its own handle
    EXPECT_NO_THROW(throwIfStopped());
    copy.requestStop();
    EXPECT_THROW(throwIfStopped(), RunStopped);
}

TEST(StopSource, StopCallbacksRunOnceAndNotAfterRemoval) {
    StopSource run;
    int kept = 0, removed = 0;
    const auto keptId = run.onStop([&] { ++kept; });
    (void)keptId;
    const auto removedId = run.onStop([&] { ++removed; });
    run.removeOnStop(removedId);
    {
        OnStop scoped(run, [&] { ++removed; });
    }  // unregistered with the scope
    run.requestStop();
    // A second requestStop must not run the callbacks again, so kept stays 1.
    run.requestStop();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removed, 0);
    int late = 0;
    run.onStop([&] { ++late; });
    EXPECT_EQ(late, 1) << "registered after the stop: runs at once";
}

TEST(ThreadRandom, BoundsAreInclusiveAndThreadsSeededTogetherDiffer) {
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 2000; ++i) {
        // With four values, 2000 draws make missing either end practically impossible.
        const int v = threadRandomBetween(100, 103, 5);
        ASSERT_GE(v, 100);
        ASSERT_LE(v, 103);
        sawLo |= v == 100;
        sawHi |= v == 103;
    }
    EXPECT_TRUE(sawLo && sawHi);
    EXPECT_EQ(threadRandomBetween(7, 7, 5), 7);

    // Same clock value for both: the thread and the counter still tell them apart.
    std::vector<int> a, b;
    std::thread ta([&] { for (int i = 0; i < 16; ++i) a.push_back(threadRandomBetween(0, 1 << 30, 1234)); });
    std::thread tb([&] { for (int i = 0; i < 16; ++i) b.push_back(threadRandomBetween(0, 1 << 30, 1234)); });
    ta.join();
    tb.join();
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace fr
