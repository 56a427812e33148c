// A simulated session replays exactly: two teams of three fishing for ten
// simulated minutes, with the game's interruptions at random, give the same
// journal and tallies, byte for byte, on an idle machine and on one whose
// every core is kept busy. The shared fake clock lets one simulated thread run
// at a time, in an order fixed by fake time and start order, so how busy the
// machine is never changes what a session does; a lost round can then always
// be replayed from its seed and traced to its cause.
//
// FR_SEED replays another seed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_texts.h"
#include "tests/support/fishing_session.h"
#include "tests/support/replay.h"

namespace fr {
namespace {

constexpr std::uint32_t kMinute = 60 * 1000;

// Everything a session wrote, window by window: each game's journal of inputs
// and the events of its layers, in the order each window recorded them, then
// the tallies.
struct Record {
    std::vector<std::vector<std::string>> windows;
    std::string tallies;
    std::vector<sim::FishingTally> verdicts;
};

std::string describe(const sim::FishingTally& t) {
    std::string out = "started " + std::to_string(t.started) + " answered " + std::to_string(t.answered) + " missed " +
                      std::to_string(t.missed) + " caught " + std::to_string(t.caught) + " reactions";
    for (std::uint32_t r : t.reactionsMs) out += " " + std::to_string(r);
    out += " visits " + std::to_string(t.buyerVisits.size()) + " helps " + std::to_string(t.helps.size()) + " calls " +
           std::to_string(t.regroupCalls) + "/" + std::to_string(t.regroupsAnswered) + "\n";
    return out;
}

Record playTenMinutes(std::uint32_t seed) {
    Record record;
    test::FishingSession s;
    s.reseed(seed);
    s.map = 9;
    s.addTeam({sim_texts::kDefaultNames[0], sim_texts::kDefaultNames[1], sim_texts::kDefaultNames[2]});
    s.addTeam({sim_texts::kDefaultNames[3], sim_texts::kDefaultNames[4], sim_texts::kDefaultNames[5]});
    s.state.settings.flashFishHelp.store(1);
    s.sellTo(sim::Visitor::Bear, 1);
    s.sellTo(sim::Visitor::RichServant, 3);
    record.windows.resize(s.windows.size());
    std::vector<std::unique_ptr<std::mutex>> guards;
    for (std::size_t k = 0; k < s.windows.size(); ++k) {
        guards.push_back(std::make_unique<std::mutex>());
        const auto sink = [&record, &guards, k](const std::string& line) {
            std::lock_guard<std::mutex> hold(*guards[k]);
            record.windows[k].push_back(line);
        };
        test::FishingSession::Window& w = s.windows[k];
        // Interruptions often, so ten minutes meet buyers, flashing fish and calls.
        w.game->scheduleInterruptions(2 * kMinute, 3);
        s.host.game(w.window).setJournalSink(
            [sink](const sim::JournalEntry& e) { sink("input " + sim::formatJournalEntry(e)); });
        for (sim::WorldLayer* layer :
             std::initializer_list<sim::WorldLayer*>{w.game, w.panel, w.view, w.visit.dialog, w.visit.panel})
            if (layer != nullptr) layer->setEventSink([sink](const std::string& line) { sink("event " + line); });
    }
    s.runFor(10 * kMinute);
    s.stop();
    for (const sim::FishingTally& t : s.tallies()) record.tallies += describe(t);
    record.verdicts = s.tallies();
    return record;
}

// Keeps every core busy while it lives.
class BusyCores {
public:
    BusyCores() {
        const unsigned n = 2 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned k = 0; k < n; ++k)
            spinners_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!done_.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~BusyCores() {
        done_.store(true);
        for (std::thread& t : spinners_) t.join();
    }
    std::size_t count() const { return spinners_.size(); }

private:
    std::atomic<bool> done_{false};
    std::vector<std::thread> spinners_;
};

TEST(Replay, ASeededSessionIsTheSameOnAnIdleAndOnABusyMachine) {
    const test::SeedTrace trace(test::runSeed(20261215));
    const std::uint32_t seed = trace.seed();
    const Record idle = playTenMinutes(seed);
    Record busy;
    {
        BusyCores cores;
        std::printf("again with %zu threads spinning\n", cores.count());
        busy = playTenMinutes(seed);
    }
    std::size_t lines = 0;
    for (const auto& w : idle.windows) lines += w.size();
    const test::SessionVerdict v = test::judge(idle.verdicts);
    std::printf("%zu journal lines in six windows; %d rounds, %d caught, %d missed\n", lines, v.started, v.caught,
                v.missed);
    EXPECT_EQ(idle.tallies, busy.tallies);
    ASSERT_EQ(idle.windows.size(), busy.windows.size());
    for (std::size_t k = 0; k < idle.windows.size(); ++k) {
        const auto& a = idle.windows[k];
        const auto& b = busy.windows[k];
        std::size_t first = 0;
        while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
        if (first == a.size() && first == b.size()) continue;
        ADD_FAILURE() << "window " << k + 1 << " differs from its line " << first + 1 << " (of " << a.size() << " and "
                      << b.size() << "):\n  idle: " << (first < a.size() ? a[first] : "(ended)")
                      << "\n  busy: " << (first < b.size() ? b[first] : "(ended)");
    }
}

}  // namespace
}  // namespace fr
