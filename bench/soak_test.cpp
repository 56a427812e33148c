// A soak: two teams of three windows fishing for many simulated hours against
// the game that judges every answer, with the hourly regroups, buyers, reward
// boxes and flashing fish at random. The process's memory and threads are
// read every twenty simulated minutes: after the first hour neither may grow,
// and every round must have been answered.
//
// FR_SOAK_MINUTES sets the simulated time (eight hours unless set, at least
// 80 minutes); the test command runs a shorter soak, the eight hours are run
// by hand from this release build.
#include <gtest/gtest.h>
#include <malloc.h>

#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>

#include "sim/sim_texts.h"
#include "tests/support/fishing_session.h"
#include "tests/support/journal_digest.h"
#include "tests/support/replay.h"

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

constexpr int kSampleMinutes = 20;
constexpr int kSamplesAnHour = 60 / kSampleMinutes;

int soakMinutes() {
    const char* set = std::getenv("FR_SOAK_MINUTES");
    const int minutes = set != nullptr ? std::atoi(set) : 8 * 60;
    return std::max(minutes, 80) / kSampleMinutes * kSampleMinutes;
}

TEST(Soak, SixWindowsFishForHoursWithFlatMemoryAndThreadsAndEveryRoundAnswered) {
    const int minutes = soakMinutes();
    const test::SeedTrace seed(test::runSeed(8));
    const auto wallStart = std::chrono::steady_clock::now();
    test::FishingSession s;
    s.reseed(seed.seed());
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
        for (sim::WorldLayer* layer :
             std::initializer_list<sim::WorldLayer*>{w.game, w.panel, w.view, w.visit.dialog, w.visit.panel})
            if (layer != nullptr) layer->setEventLimit(200);
    }
    test::JournalDigest digest;
    for (test::FishingSession::Window& w : s.windows)
        digest.watch(s.host.game(w.window), {w.game, w.panel, w.view, w.visit.dialog, w.visit.panel});
    std::mt19937 random(seed.seed());

    std::vector<Sample> samples;
    const auto sample = [&] { samples.push_back(Sample{gLiveBytes.load(), residentBytes(), processThreads()}); };
    int boxes = 0, boxesAnswered = 0;
    s.runFor(0);
    for (int block = 1; block <= minutes / kSampleMinutes; ++block) {
        const std::uint32_t blockStart = s.platform.tickCount();
        if (block % kSamplesAnHour == 1) {
            // One reward box an hour, at a random minute, in a random window;
            // the user answers it after a while.
            s.runOn(std::uniform_int_distribution<std::uint32_t>(2, 12)(random) * kMinute);
            sim::FishingGameLayer& game = *s.windows[random() % s.windows.size()].game;
            game.raiseRewardBox();
            ++boxes;
            if (s.runUntil([&] { return game.rewardBoxShown(); }, 5 * kMinute)) {
                s.runOn(std::uniform_int_distribution<std::uint32_t>(10000, 60000)(random));
                game.answerRewardBox();
                ++boxesAnswered;
            }
        }
        const std::uint32_t spent = s.platform.tickCount() - blockStart;
        if (spent < kSampleMinutes * kMinute) s.runOn(kSampleMinutes * kMinute - spent);
        sample();
        const Sample& at = samples.back();
        std::printf("%3d min: heap in use %.1f MB, resident %.1f MB, %zu threads, %d rounds caught\n",
                    block * kSampleMinutes, static_cast<double>(at.liveBytes) / 1e6, static_cast<double>(at.rss) / 1e6,
                    at.threads, test::judge(s.tallies()).caught);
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
        "%d simulated minutes, six windows, in %.0f s of real time: %d rounds, %d caught, %d missed; %d buyer visits, "
        "%d helps, %d regroup calls, %d regroups in all, %d reward boxes; journal digest %s\n",
        minutes, wallS, v.started, v.caught, v.missed, visits, helps, calls, s.regroups(), rewardAnswered,
        digest.text().c_str());

    EXPECT_EQ(v.missed, 0);
    EXPECT_EQ(v.answered, v.caught);
    EXPECT_LE(v.started - v.caught, 6) << "only the rounds the stop cut short are left open";
    EXPECT_EQ(s.buyersMishandled(), 0);
    EXPECT_EQ(boxesAnswered, boxes);
    EXPECT_EQ(rewardAnswered, boxes);
    EXPECT_EQ(callsAnswered, calls);
    // The hourly regroup of every window, besides the calls.
    EXPECT_GE(s.regroups(), 6 * (minutes / 60 - 1) + calls);

    // Flat after the first hour: what the first hour settled is all there is.
    const Sample& first = samples[kSamplesAnHour - 1];
    for (std::size_t k = kSamplesAnHour; k < samples.size(); ++k) {
        SCOPED_TRACE(std::to_string((k + 1) * kSampleMinutes) + " min");
        EXPECT_LE(samples[k].liveBytes, first.liveBytes + (1 << 20)) << "heap in use grows";
        EXPECT_LE(samples[k].rss, first.rss + (8 << 20)) << "resident memory grows";
        EXPECT_LE(samples[k].threads, first.threads + 6) << "threads are left behind";
    }
}

}  // namespace
}  // namespace fr
