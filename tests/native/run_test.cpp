// The run that owns the automation's threads, and the workers' lives on the
// run's lists: a stop returns only when every thread has ended, and every
// device context is released exactly once.
#include "automation/run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "automation/workers.h"
#include "platform/fake/fake_platform.h"

namespace fr {
namespace {

// Counts the threads of a run that are inside their body.
struct Alive {
    std::atomic<int> count{0};
    struct Scope {
        explicit Scope(Alive& a) : a_(a) { a_.count.fetch_add(1); }
        ~Scope() { a_.count.fetch_sub(1); }
        Alive& a_;
    };
};

TEST(AutomationRun, StopReturnsOnlyWhenEveryWorkerAndItsThreadsHaveEnded) {
    FakePlatform p;
    Alive alive;
    std::atomic<int> started{0};
    AutomationRun run(p);
    for (int w = 1; w <= 2; ++w) {
        ASSERT_TRUE(run.startWorker(w, [&, w] {
            Alive::Scope s(alive);
            for (int k = 0; k < 3; ++k) {
                ASSERT_TRUE(run.startWorkerThread(w, [&] {
                    Alive::Scope inner(alive);
                    started.fetch_add(1);
                    for (;;) p.sleep(100);  // a click thread that never finds its cursor
                }));
            }
            for (;;) p.sleep(100);
        }));
    }
    while (started.load() < 6) p.sleep(10);
    run.stop();
    EXPECT_EQ(alive.count.load(), 0);
    EXPECT_EQ(run.unjoinedThreads(), 0u);
    // A stopped run starts nothing more.
    EXPECT_FALSE(run.startWorker(3, [] {}));
    EXPECT_FALSE(run.startWorkerThread(1, [] {}));
}

TEST(AutomationRun, AWorkerThatEndsByItselfJoinsItsOwnThreadsFirst) {
    FakePlatform p;
    AutomationRun run(p);
    std::atomic<bool> clickDone{false};
    std::atomic<bool> sawClickDone{false};
    std::atomic<bool> workerDone{false};
    ASSERT_TRUE(run.startWorker(1, [&] {
        ASSERT_TRUE(run.startWorkerThread(1, [&] {
            p.sleep(500);
            clickDone = true;
        }));
        run.joinWorkerThreads(1);
        sawClickDone = clickDone.load();
        workerDone = true;
    }));
    while (!workerDone) p.sleep(10);
    EXPECT_TRUE(sawClickDone);
    run.stop();
}

TEST(AutomationRun, FinishedShortLivedThreadsAreJoinedAsNewOnesStart) {
    FakePlatform p;
    AutomationRun run(p);
    for (int k = 0; k < 200; ++k) {
        std::atomic<bool> done{false};
        ASSERT_TRUE(run.startWorkerThread(1, [&] { done = true; }));
        while (!done) p.sleep(10);
    }
    // Only threads not yet seen finished remain: a long run keeps no dead threads.
    EXPECT_LE(run.unjoinedThreads(), 2u);
    run.stop();
}

// A run on the lists as the start makes it: worker i with window, DC and the
// per-window entries.
struct RunFixture : ::testing::Test {
    FakePlatform p;
    AutomationState state;
    std::vector<WindowHandle> windows;

    void addWorker(std::function<void()> body) {
        const WindowHandle w = p.addWindow({0, 0});
        windows.push_back(w);
        const DeviceContext dc = p.getWindowDc(w);
        state.windowDcList.appendWith([&](auto& e) { e.store(dc); });
        state.actionDoneCounters.appendWith([](auto& e) { e.store(0); });
        state.cursorBusyFlags.appendWith([](auto& e) { e.store(0); });
        std::lock_guard<Lock> hold(state.workerListLock);
        const auto index = static_cast<std::int32_t>(state.gameWindowList.size() + 1);
        state.gameWindowList.appendWith([&](auto& e) { e.store(w); });
        state.workerThreadList.appendWith([](auto& e) { e.store(kWorkerRunning); });
        if (!state.run) state.run = std::make_unique<AutomationRun>(p);
        ASSERT_TRUE(state.run->startWorker(index, std::move(body)));
    }
};

TEST_F(RunFixture, EveryDeviceContextIsReleasedOnceWhetherItsWorkerEndedByItselfOrByTheStop) {
    std::atomic<bool> firstEnded{false};
    std::vector<WindowHandle> slotsEnabled;
    std::mutex slotsMutex;
    // Worker 1 ends by itself; worker 2 runs until the stop.
    addWorker([&] {
        p.enableWindow(windows[0], false);  // driven: disabled
        p.sleep(200);
        finishWorkerOnItsOwn(p, state, 1, [&](WindowHandle w) {
            std::lock_guard<std::mutex> hold(slotsMutex);
            slotsEnabled.push_back(w);
        });
        firstEnded = true;
    });
    addWorker([&] {
        for (;;) p.sleep(100);
    });
    while (!firstEnded) p.sleep(10);
    EXPECT_EQ(state.gameWindowList.at(1).load(), 0u);
    EXPECT_EQ(state.workerThreadList.at(1).load(), 0u);
    EXPECT_EQ(state.windowDcList.at(1).load(), 0u);
    EXPECT_TRUE(p.isWindowEnabled(windows[0]));
    EXPECT_EQ(slotsEnabled, std::vector<WindowHandle>{windows[0]});
    EXPECT_EQ(p.openDcCount(), 1) << "the running worker still holds its DC";

    EXPECT_TRUE(stopWorkerThreads(p, state));
    EXPECT_EQ(p.openDcCount(), 0);
    EXPECT_EQ(state.gameWindowList.size(), 0u);
    EXPECT_EQ(state.workerThreadList.size(), 0u);
    EXPECT_EQ(state.run, nullptr);
    // One beep for the whole stop, though one worker had ended by itself.
    ASSERT_EQ(p.beeps().size(), 1u);
    EXPECT_EQ(p.beeps()[0].frequency, 555);
    EXPECT_EQ(p.beeps()[0].durationMs, 150);
    // Nothing is left to release twice: a second stop finds no worker, and does not beep.
    EXPECT_FALSE(stopWorkerThreads(p, state));
    EXPECT_EQ(p.openDcCount(), 0);
    EXPECT_EQ(p.beeps().size(), 1u);
}

TEST_F(RunFixture, NoThreadOfAStoppedRunWritesIntoTheNextRunsLists) {
    std::atomic<bool> counting{false};
    addWorker([&] {
        ASSERT_TRUE(state.run->startWorkerThread(1, [&] {
            for (;;) {
                state.actionDoneCounters.at(1).fetch_add(1);
                counting = true;
                p.sleep(50);
            }
        }));
        for (;;) p.sleep(100);
    });
    while (!counting) p.sleep(10);
    stopWorkerThreads(p, state);
    state.clearRunLists();
    // The next run's first entry starts at 0 and stays there: every thread of
    // the stopped run has ended, so none can add to it.
    state.actionDoneCounters.appendWith([](auto& e) { e.store(0); });
    p.sleep(1000);  // a stray thread would have its turns meanwhile
    EXPECT_EQ(state.actionDoneCounters.at(1).load(), 0);
}

}  // namespace
}  // namespace fr
