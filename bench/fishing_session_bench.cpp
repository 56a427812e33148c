// A fishing session of six windows (two teams of three) against the simulated
// game that judges every answer: the rounds played, the share answered in
// time and right, the reaction times (made of the program's prescribed waits
// alone, on the fake clock), and the program's own CPU time: the worker
// threads' CPU time per window per simulated hour (the click threads and the
// simulated game's drawing not counted). The game raises its interruptions at
// random among the rounds (buyers, mates' flashing fish, regroup calls), about
// one per window every twenty simulated minutes. The second argument is the
// game's deadline for each answer: its usual 3 s, and one so short that a
// slow steering misses it now and then, so the rounds after a miss are counted
// too.
#include <benchmark/benchmark.h>

#include "sim/sim_texts.h"
#include "tests/support/fishing_session.h"

namespace fr {
namespace {

void BM_FishingSessionSixWindows(benchmark::State& state) {
    const auto minutes = static_cast<std::uint32_t>(state.range(0));
    const auto deadlineMs = static_cast<std::uint32_t>(state.range(1));
    for (auto _ : state) {
        test::FishingSession s;
        s.addTeam({sim_texts::kDefaultNames[0], sim_texts::kDefaultNames[1], sim_texts::kDefaultNames[2]});
        s.addTeam({sim_texts::kDefaultNames[3], sim_texts::kDefaultNames[4], sim_texts::kDefaultNames[5]});
        s.state.settings.flashFishHelp.store(1);
        s.sellTo(sim::Visitor::Bear, 9);
        s.sellTo(sim::Visitor::RichServant, 3);
        for (const auto& w : s.windows) {
            w.game->scheduleInterruptions(20 * 60000, 3);
            w.game->setDeadline(deadlineMs);
        }
        s.runFor(minutes * 60000);
        s.stop();
        const test::SessionVerdict v = test::judge(s.tallies());
        const double hours = minutes / 60.0;
        const double windows = static_cast<double>(s.windows.size());
        state.counters["rounds"] = v.started;
        state.counters["rounds_per_window_hour"] = v.started / windows / hours;
        state.counters["answered_share"] = v.started > 0 ? static_cast<double>(v.answered) / v.started : 0.0;
        state.counters["missed"] = v.missed;
        state.counters["reaction_median_ms"] = v.reactionMedianMs;
        state.counters["reaction_p99_ms"] = v.reactionP99Ms;
        int visits = 0, helps = 0, calls = 0;
        for (const sim::FishingTally& t : s.tallies()) {
            visits += static_cast<int>(t.buyerVisits.size());
            helps += static_cast<int>(t.helps.size());
            calls += t.regroupCalls;
        }
        state.counters["buyer_visits"] = visits;
        state.counters["buyers_mishandled"] = s.buyersMishandled();
        state.counters["helps"] = helps;
        state.counters["regroup_calls"] = calls;
        state.counters["worker_cpu_ms_per_window_hour"] = s.workerCpuNs.load() / 1e6 / windows / hours;
    }
}
BENCHMARK(BM_FishingSessionSixWindows)->Args({60, 3000})->Args({60, 700})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace fr
