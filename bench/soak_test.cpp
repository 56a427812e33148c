// A soak: two teams of three windows fishing for many simulated hours against
// the game that judges every answer, with the hourly regroups, buyers, reward
// boxes and flashing fish at random. The process's memory and threads are
// read at every simulated hour: after the first hour neither may grow, and
// every round must have been answered.
//
// FR_SOAK_HOURS sets the hours (8 unless set); the test command runs a
// shorter soak, the eight hours are run by hand from this release build.
#include <gtest/gtest.h>
#include <malloc.h>

#include <dirent.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>

#include "sim/sim_texts.h"
#include "tests/support/fishing_session.h"

namespace {

// Bytes of the heap in use through new and delete, counted by the usable size
// of each block.
std::atomic<std::int64_t> gLiveBytes{0};

void* allocate(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    gLiveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    gLiveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

namespace fr {
namespace {

using sim::Visitor;

constexpr std::uint32_t kMinute = 60 * 1000;
constexpr std::uint32_t kHour = 60 * kMinute;

std::size_t processThreads() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Sample {
    std::int64_t liveBytes = 0, rss = 0;
    std::size_t threads = 0;
};

int soakHours() {
    const char* set = std::getenv("FR_SOAK_HOURS");
    const int hours = set != nullptr ? std::atoi(set) : 8;
    return hours >= 2 ? hours : 2;
}

TEST(Soak, SixWindowsFishForHoursWithFlatMemoryAndThreadsAndEveryRoundAnswered) {
    const int hours = soakHours();
    const auto wallStart = std::chrono::steady_clock::now();
    test::FishingSession s;
    s.map = 9;
    s.addTeam({sim_texts::kDefaultNames[0], sim_texts::kDefaultNames[1], sim_texts::kDefaultNames[2]});
    s.addTeam({sim_texts::kDefaultNames[3], sim_texts::kDefaultNames[4], sim_texts::kDefaultNames[5]});
    s.state.settings.flashFishHelp.store(1);
    s.sellTo(Visitor::Bear, 1);
    s.sellTo(Visitor::RichServant, 3);
    s.sellTo(Visitor::PalaceSteward, 2);
    for (test::FishingSession::Window& w : s.windows) {
        // Buyers, mates' flashing fish and regroup calls at random.
        w.game->scheduleInterruptions(20 * kMinute, 3);
        // Only the recent inputs are kept: the record would grow without end.
        s.host.game(w.window).setJournalLimit(2000);
    }
    std::mt19937 random(8);

    std::vector<Sample> samples;
    const auto sample = [&] { samples.push_back(Sample{gLiveBytes.load(), residentBytes(), processThreads()}); };
    int boxes = 0, boxesAnswered = 0;
    s.runFor(0);
    for (int hour = 1; hour <= hours; ++hour) {
        const std::uint32_t hourStart = s.platform.tickCount();
        // One reward box an hour, at a random minute, in a random window; the
        // user answers it after a while.
        s.runOn(std::uniform_int_distribution<std::uint32_t>(5, 50)(random) * kMinute);
        sim::FishingGameLayer& game = *s.windows[random() % s.windows.size()].game;
        game.raiseRewardBox();
        ++boxes;
        if (s.runUntil([&] { return game.rewardBoxShown(); }, 5 * kMinute)) {
            s.runOn(std::uniform_int_distribution<std::uint32_t>(10000, 60000)(random));
            game.answerRewardBox();
            ++boxesAnswered;
        }
        const std::uint32_t spent = s.platform.tickCount() - hourStart;
        if (spent < kHour) s.runOn(kHour - spent);
        sample();
        const Sample& at = samples.back();
        std::printf("hour %d: heap in use %.1f MB, resident %.1f MB, %zu threads, %d rounds caught\n", hour,
                    static_cast<double>(at.liveBytes) / 1e6, static_cast<double>(at.rss) / 1e6, at.threads,
                    test::judge(s.tallies()).caught);
        std::fflush(stdout);
    }
    s.stop();
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    const test::SessionVerdict v = test::judge(s.tallies());
    int visits = 0, helps = 0, calls = 0, callsAnswered = 0, rewardAnswered = 0;
    for (const sim::FishingTally& t : s.tallies()) {
        visits += static_cast<int>(t.buyerVisits.size());
        helps += static_cast<int>(t.helps.size());
        calls += t.regroupCalls;
        callsAnswered += t.regroupsAnswered;
        rewardAnswered += t.rewardBoxesAnswered;
    }
    std::printf(
        "%d simulated hours, six windows, in %.0f s of real time: %d rounds, %d caught, %d missed; %d buyer visits, "
        "%d helps, %d regroup calls, %d regroups in all, %d reward boxes\n",
        hours, wallS, v.started, v.caught, v.missed, visits, helps, calls, s.regroups(), rewardAnswered);

    EXPECT_EQ(v.missed, 0);
    EXPECT_EQ(v.answered, v.caught);
    EXPECT_LE(v.started - v.caught, 6) << "only the rounds the stop cut short are left open";
    EXPECT_EQ(s.buyersMishandled(), 0);
    EXPECT_EQ(boxesAnswered, boxes);
    EXPECT_EQ(rewardAnswered, boxes);
    EXPECT_EQ(callsAnswered, calls);
    // The hourly regroup of every window, besides the calls.
    EXPECT_GE(s.regroups(), 6 * (hours - 1) + calls);

    // Flat after the first hour: what the first hour settled is all there is.
    const Sample& first = samples.front();
    for (std::size_t h = 1; h < samples.size(); ++h) {
        SCOPED_TRACE("hour " + std::to_string(h + 1));
        EXPECT_LE(samples[h].liveBytes, first.liveBytes + (1 << 20)) << "heap in use grows";
        EXPECT_LE(samples[h].rss, first.rss + (8 << 20)) << "resident memory grows";
        EXPECT_LE(samples[h].threads, first.threads + 6) << "threads are left behind";
    }
}

}  // namespace
}  // namespace fr
