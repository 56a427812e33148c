// The fake clock shared by many threads. Every thread and every simulated
// frame must see one history of fake time, or a test of the automation's waits
// (team waits, regroups, polls while click threads steer) proves nothing.
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/lock.h"
#include "platform/stop.h"
#include "sim/fake_game_host.h"
#include "sim/world_layers.h"

namespace fr {
namespace {

// Every time the frames were stepped to, in the order they were stepped.
class FrameLog {
public:
    explicit FrameLog(FakePlatform& p) : p_(p) {
        id_ = p_.onTimeAdvance([this](std::uint32_t now) {
            std::lock_guard<std::mutex> lock(mutex_);
            times_.push_back(now);
        });
    }
    ~FrameLog() { p_.removeTimeListener(id_); }
    bool monotonic() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::is_sorted(times_.begin(), times_.end());
    }

private:
    FakePlatform& p_;
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> times_;
};

// Starts the bodies and waits for them: the test's thread keeps its turn while
// it starts them, so all begin at the same fake time.
void runTogether(FakePlatform& p, std::vector<std::function<void()>> bodies) {
    std::vector<std::thread> threads;
    for (auto& body : bodies) threads.push_back(p.startThread(std::move(body)));
    for (auto& t : threads) p.joinThread(t);
}

TEST(FakeClock, EachSleeperSeesExactlyTheTimeItSleptAndFramesStayInOrder) {
    struct Sleeper {
        int stepMs;
        int steps;
    };
    struct Case {
        const char* what;
        std::vector<Sleeper> sleepers;
    } cases[] = {
        {"four threads, 50 s in 100 ms steps", {{100, 500}, {100, 500}, {100, 500}, {100, 500}}},
        {"steps of different lengths", {{100, 500}, {70, 300}, {130, 400}, {1000, 50}}},
        {"a thread that ends at once releases the clock", {{0, 0}, {100, 20}}},
        {"a thread that ends early releases the clock", {{100, 1}, {250, 40}}},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        FrameLog frames(p);
        const std::uint32_t t0 = p.tickCount();
        std::vector<std::uint32_t> started(c.sleepers.size());
        std::vector<std::uint32_t> ended(c.sleepers.size());
        std::vector<std::function<void()>> bodies;
        for (std::size_t i = 0; i < c.sleepers.size(); ++i) {
            bodies.push_back([&, i] {
                started[i] = p.tickCount();
                for (int k = 0; k < c.sleepers[i].steps; ++k) p.sleep(c.sleepers[i].stepMs);
                ended[i] = p.tickCount();
            });
        }
        runTogether(p, std::move(bodies));
        std::uint32_t longest = 0;
        for (std::size_t i = 0; i < c.sleepers.size(); ++i) {
            const auto slept = static_cast<std::uint32_t>(c.sleepers[i].stepMs * c.sleepers[i].steps);
            EXPECT_EQ(started[i], t0) << c.what << ", thread " << i;
            EXPECT_EQ(ended[i] - started[i], slept) << c.what << ", thread " << i;
            longest = std::max(longest, slept);
        }
        EXPECT_EQ(p.tickCount(), t0 + longest) << c.what;
        EXPECT_TRUE(frames.monotonic()) << c.what;
    }
}

TEST(FakeClock, PollingThreadsMeetWhenTheirPollsImply) {
    for (int rounds : {1, 5, 40}) {
        FakePlatform p;
        std::atomic<int> flag{0};  // 1: a ping waits for its answer, 2: answered
        std::uint32_t pingerStart = 0;
        std::uint32_t pingerEnd = 0;
        std::vector<std::uint32_t> answers;
        runTogether(p, {[&] {
                            pingerStart = p.tickCount();
                            for (int r = 0; r < rounds; ++r) {
                                flag = 1;
                                do p.sleep(100);
                                while (flag != 2);
                            }
                            pingerEnd = p.tickCount();
                        },
                        [&] {
                            p.sleep(50);  // polls between the pinger's polls
                            for (int r = 0; r < rounds; ++r) {
                                while (flag != 1) p.sleep(100);
                                p.sleep(100);  // the work an answer takes
                                answers.push_back(p.tickCount());
                                flag = 2;
                            }
                        }});
        // Pinged at 0, seen at 50, answered at 150, seen at 200: 200 ms a round.
        EXPECT_EQ(pingerEnd - pingerStart, static_cast<std::uint32_t>(200 * rounds)) << rounds;
        ASSERT_EQ(answers.size(), static_cast<std::size_t>(rounds));
        for (int r = 0; r < rounds; ++r) EXPECT_EQ(answers[r] - pingerStart, 150u + 200u * r) << rounds;
    }
}

// A frame that saw time go backwards made the walker's unsigned step count
// huge, and it jumped to its target at once.
TEST(FakeClock, TheWalkerNeverJumpsWhileSeveralThreadsSleep) {
    FakePlatform p;
    sim::FakeGameHost host(p);
    sim::GameClient& game = host.game(host.addGame(Point{0, 0}, "s", "n"));
    auto display = std::make_unique<sim::MapLayer>(5, 1, sim::CoordinateStyle::A, Point{20, 5});
    auto walk = std::make_unique<sim::WalkingLayer>(*display, Point{20, 5});
    sim::WalkingLayer* walker = walk.get();
    game.addLayer(std::move(display));
    game.addLayer(std::move(walk));
    const Point target{120, 5};
    walker->setTarget(target);
    const std::uint32_t t0 = p.tickCount();
    std::atomic<int> jumps{0};
    const int check = p.onTimeAdvance([&](std::uint32_t now) {
        // The first step is taken at once, then one per kWalkStepMs.
        const int possible = 1 + static_cast<int>((now - t0) / sim::WalkingLayer::kWalkStepMs);
        if (walker->position().x - 20 > possible) ++jumps;
    });
    std::vector<std::function<void()>> bodies;
    for (int step : {100, 70, 130, 40}) {
        bodies.push_back([&p, step] {
            for (int slept = 0; slept < 20000; slept += step) p.sleep(step);
        });
    }
    runTogether(p, std::move(bodies));
    p.removeTimeListener(check);
    EXPECT_EQ(jumps, 0);
    EXPECT_EQ(walker->position(), target) << "100 steps of 150 ms fit into 20 s";
}

TEST(FakeClock, AWaiterForALockHeldAcrossASleepGetsItAtTheRelease) {
    FakePlatform p;
    Lock lock;
    std::uint32_t t0 = 0;
    std::uint32_t firstGot = 0;
    std::uint32_t secondGot = 0;
    std::uint32_t tickerSlept = 0;
    runTogether(p, {[&] {
                        t0 = p.tickCount();
                        std::lock_guard<Lock> hold(lock);
                        p.sleep(300);
                    },
                    [&] {
                        p.sleep(100);
                        std::lock_guard<Lock> hold(lock);
                        firstGot = p.tickCount();
                        p.sleep(200);
                    },
                    [&] {
                        p.sleep(150);
                        std::lock_guard<Lock> hold(lock);
                        secondGot = p.tickCount();
                    },
                    [&] {
                        // Goes on while the others wait.
                        const std::uint32_t start = p.tickCount();
                        for (int k = 0; k < 20; ++k) p.sleep(50);
                        tickerSlept = p.tickCount() - start;
                    }});
    EXPECT_EQ(firstGot - t0, 300u);
    EXPECT_EQ(secondGot - t0, 500u) << "waiters get the lock in the order they came";
    EXPECT_EQ(tickerSlept, 1000u);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

// A thread blocked on another one (a box that waits for an answer, a join) is
// no running thread: time goes on without it, and it runs again at the fake
// moment its wait ended.
TEST(FakeClock, BlockedThreadsDoNotHoldTheClockAndRunAgainWhenWoken) {
    struct Case {
        const char* what;
        std::function<void(FakePlatform&, std::atomic<void*>&)> wait;
        std::function<void(std::atomic<void*>&)> end;
    } cases[] = {
        {"a wait another thread ends",
         [](FakePlatform&, std::atomic<void*>& token) {
             BlockedScope blocked;
             token = blocked.token();
             token.notify_all();
             while (token.load() != nullptr) token.wait(blocked.token());
         },
         [](std::atomic<void*>& token) {
             token.wait(nullptr);
             void* t = token.exchange(nullptr);
             wakeBlocked(t);
             token.notify_all();
         }},
        {"a join",
         [](FakePlatform& p, std::atomic<void*>&) {
             std::thread child = p.startThread([&] { p.sleep(700); });
             p.joinThread(child);
         },
         [](std::atomic<void*>&) {}},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        std::atomic<void*> token{nullptr};
        std::uint32_t t0 = 0;
        std::uint32_t resumed = 0;
        std::uint32_t tickerSlept = 0;
        runTogether(p, {[&] {
                            t0 = p.tickCount();
                            c.wait(p, token);
                            resumed = p.tickCount();
                        },
                        [&] {
                            p.sleep(700);
                            c.end(token);
                        },
                        [&] {
                            const std::uint32_t start = p.tickCount();
                            for (int k = 0; k < 30; ++k) p.sleep(50);
                            tickerSlept = p.tickCount() - start;
                        }});
        EXPECT_EQ(resumed - t0, 700u) << c.what;
        EXPECT_EQ(tickerSlept, 1500u) << c.what;
    }
}

TEST(FakeClock, AStopWakesEverySleeperAtOnce) {
    FakePlatform p;
    StopSource run;
    std::vector<std::uint32_t> woke(3);
    std::uint32_t t0 = 0;
    std::vector<std::function<void()>> bodies;
    for (std::size_t i = 0; i < woke.size(); ++i) {
        bodies.push_back([&, i] {
            RunBinding bind(run);
            try {
                if (i == 0) p.sleep(3600 * 1000);
                for (;;) p.sleep(100);
            } catch (const RunStopped&) {
                woke[i] = p.tickCount();
            }
        });
    }
    bodies.push_back([&] {
        t0 = p.tickCount();
        p.sleep(500);
        run.requestStop();
    });
    runTogether(p, std::move(bodies));
    for (std::uint32_t w : woke) EXPECT_EQ(w - t0, 500u);
    RunBinding bind(run);
    EXPECT_THROW(p.sleep(1), RunStopped) << "stopped before the wait";
}

// A test's own thread takes part once it starts threads or sleeps among them:
// between two of its sleeps the started threads stand still, so what it reads
// there is the same on every run, and its sleeps fall among theirs by fake time.
TEST(FakeClock, ATestsThreadTakesPartAndTheOthersStandStillBetweenItsSleeps) {
    FakePlatform p;
    FrameLog frames(p);
    std::atomic<int> steps{0};
    std::thread sleeper = p.startThread([&] {
        for (int k = 0; k < 40; ++k) {
            p.sleep(100);
            ++steps;
        }
    });
    const std::uint32_t t0 = p.tickCount();
    std::vector<int> seen;
    for (int k = 1; k <= 10; ++k) {
        p.sleep(130);
        const int now = steps;
        // Real time passes here, but the started thread does not run.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(steps, now);
        seen.push_back(now);
    }
    p.joinThread(sleeper);
    // At 130 k ms the sleeper has woken floor(130 k / 100) times, but at
    // 1300 ms both are due and the one that went to sleep first (the test's
    // thread, at 1170 ms; the sleeper at 1200 ms) runs first.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 5, 6, 7, 9, 10, 11, 12}));
    EXPECT_EQ(p.tickCount() - t0, 4000u);
    EXPECT_TRUE(frames.monotonic());
    const std::uint32_t before = p.tickCount();
    p.sleep(250);
    EXPECT_EQ(p.tickCount() - before, 250u) << "alone again, it moves the clock itself";
}

// What threads do at the same fake moment happens in one order, the same on
// every run however the system schedules them: the order in which they went to
// sleep, a woken lock waiter after its unlocker, a new thread after its
// starter. Checked on a machine kept busy, where a clock that lets its threads
// run side by side gives another order nearly every time.
TEST(FakeClock, ThreadsTakeTheirTurnsInOneOrderOnEveryRun) {
    const auto play = [] {
        FakePlatform p;
        Lock lock;
        std::mutex logMutex;
        std::vector<std::string> log;
        const auto note = [&](const std::string& what) {
            std::lock_guard<std::mutex> hold(logMutex);
            log.push_back(std::to_string(p.tickCount()) + " " + what);
        };
        std::vector<std::function<void()>> bodies;
        for (int t = 0; t < 6; ++t) {
            bodies.push_back([&, t] {
                for (int k = 0; k < 40; ++k) {
                    note(std::to_string(t) + " step " + std::to_string(k));
                    if (k % 7 == t) {
                        std::lock_guard<Lock> hold(lock);
                        note(std::to_string(t) + " has the lock");
                        p.sleep(10 * (t % 3));
                    }
                    if (k % 11 == t) {
                        std::thread child = p.startThread([&, t] { note(std::to_string(t) + " child"); });
                        p.joinThread(child);
                    }
                    p.sleep(t % 2 == 0 ? 20 : 30);
                }
            });
        }
        runTogether(p, std::move(bodies));
        return log;
    };
    const std::vector<std::string> first = play();
    std::atomic<bool> done{false};
    std::vector<std::thread> spinners;
    for (unsigned k = 0; k < 2 * std::max(1u, std::thread::hardware_concurrency()); ++k)
        spinners.emplace_back([&] {
            while (!done.load(std::memory_order_relaxed)) {
            }
        });
    for (int run = 0; run < 5; ++run) EXPECT_EQ(play(), first) << "run " << run;
    done = true;
    for (std::thread& t : spinners) t.join();
}

TEST(FakeClock, StartedThreadsDrawTheirOwnReproducibleRandomNumbers) {
    auto draws = [](std::uint32_t seed) {
        FakePlatform p;
        p.seedRandom(seed);
        std::vector<std::vector<int>> out(3);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < out.size(); ++i) {
            threads.push_back(p.startThread([&, i] {
                if (i == 2) p.scriptRandom({5, 6});
                for (int k = 0; k < 4; ++k) out[i].push_back(p.randomBetween(0, 1 << 30));
            }));
        }
        for (auto& t : threads) p.joinThread(t);
        return out;
    };
    const auto a = draws(7);
    EXPECT_EQ(a, draws(7));
    EXPECT_NE(a, draws(8));
    EXPECT_NE(a[0], a[1]);
    EXPECT_EQ(a[2][0], 5);
    EXPECT_EQ(a[2][1], 6);
    EXPECT_NE(a[0][0], 5) << "the script belongs to the thread that set it";
    EXPECT_NE(a[1][0], 5) << "the script belongs to the thread that set it";
}

}  // namespace
}  // namespace fr
