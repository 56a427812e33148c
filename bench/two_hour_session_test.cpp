// Two simulated hours of teams of three against the game that judges every
// answer, with the game's interruptions among the rounds: buyers (ticked fish
// sold, the others declined), the reward box and its alarm, mates' flashing
// fish, the leader's regroup calls, gifts, finds, and the hourly regroup. Too
// slow for the sanitizers; built with the release build and run by the test
// command.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "sim/sim_texts.h"
#include "tests/support/fishing_session.h"
#include "tests/support/journal_digest.h"
#include "tests/support/replay.h"

namespace fr {
namespace {

using sim::RoundKind;
using sim::Visitor;

constexpr std::uint32_t kMinute = 60 * 1000;

struct Outcome {
    test::SessionVerdict rounds;
    std::array<int, sim::kRoundKinds> kinds{};
    int visits = 0, mishandled = 0, helps = 0, wrongHelps = 0, unhelped = 0;
    int calls = 0, callsAnswered = 0, boxes = 0, regroups = 0;
    int gifts = 0, giftsTaken = 0, finds = 0, findsTaken = 0;
    // By window: at each regroup after the worker's first step, the ms since
    // the hour was last started.
    std::array<std::vector<std::int32_t>, 3> sinceLastRegroupMs;
    bool alarmDuringBox = false, alarmAfter = true;
    std::string digest;
};

// One team of three on the map for two simulated hours.
Outcome playTwoHours(int map, std::uint32_t seed) {
    Outcome o;
    test::FishingSession s;
    s.reseed(seed);
    s.map = map;
    s.addTeam({sim_texts::kDefaultNames[0], sim_texts::kDefaultNames[1], sim_texts::kDefaultNames[2]});
    s.state.settings.flashFishHelp.store(1);
    s.sellTo(Visitor::Bear, 1);
    s.sellTo(Visitor::Bear, 9);
    s.sellTo(Visitor::RichServant, 3);
    s.sellTo(Visitor::RichServant, 5);
    s.sellTo(Visitor::PalaceSteward, 2);
    const auto game = [&](int k) -> sim::FishingGameLayer& { return *s.windows[static_cast<std::size_t>(k)].game; };
    // Besides the interruptions raised here, the game raises its own at random
    // in the members' windows. The leader's window has only those raised here,
    // none a regroup, so its hour runs out undisturbed within the session.
    for (int k = 1; k < 3; ++k) game(k).scheduleInterruptions(20 * kMinute, 3);
    test::JournalDigest digest;
    for (test::FishingSession::Window& w : s.windows)
        digest.watch(s.host.game(w.window), {w.game, w.panel, w.view, w.visit.dialog, w.visit.panel});

    s.runFor(10 * kMinute);
    game(0).raiseBuyerVisit(Visitor::RichServant, 3);
    game(1).raiseBuyerVisit(Visitor::MinisterServant, 3);
    s.runOn(15 * kMinute);
    game(2).raiseRewardBox();
    if (s.runUntil([&] { return game(2).rewardBoxShown(); }, kMinute)) {
        s.runOn(20000);
        o.alarmDuringBox = s.platform.soundPlaying();
        game(2).answerRewardBox();
    }
    s.runOn(15 * kMinute);
    game(0).raiseFlashingFish(3);
    game(0).raiseFlashingFish(2);
    s.runOn(15 * kMinute);
    game(1).raiseRegroupCall();
    s.runOn(119 * kMinute - s.platform.tickCount());
    // The game raises nothing more in the last minute, so every interruption
    // is over by the stop and judged whole.
    for (int k = 1; k < 3; ++k) game(k).scheduleInterruptions(0, 3);
    s.runOn(kMinute);
    s.stop();

    o.rounds = test::judge(s.tallies());
    for (const sim::FishingTally& t : s.tallies()) {
        for (std::size_t k = 0; k < o.kinds.size(); ++k) o.kinds[k] += t.startedByKind[k];
        o.visits += static_cast<int>(t.buyerVisits.size());
        for (const auto& h : t.helps) (h.right ? o.helps : o.wrongHelps) += 1;
        o.unhelped += t.flashesUnhelped;
        o.calls += t.regroupCalls;
        o.callsAnswered += t.regroupsAnswered;
        o.boxes += t.rewardBoxesAnswered;
        o.gifts += t.gifts;
        o.giftsTaken += t.giftsTaken;
        o.finds += t.finds;
        o.findsTaken += t.findsTaken;
    }
    for (std::size_t k = 0; k < o.sinceLastRegroupMs.size(); ++k)
        o.sinceLastRegroupMs[k] = s.workers[k]->sinceLastRegroupMs();
    o.mishandled = s.buyersMishandled();
    o.regroups = s.regroups();
    o.alarmAfter = s.platform.soundPlaying();
    o.digest = digest.text();
    return o;
}

// Still water is one kind on map 9 and another on map 5: a team on each map
// meets all eight kinds. The two sessions run side by side, each on its own
// fake desktop and clock.
TEST(TwoHourSession, TeamsOfThreeAnswerEveryRoundAndEveryInterruption) {
    const test::SeedTrace seed(test::runSeed(0));
    const auto wallStart = std::chrono::steady_clock::now();
    Outcome onMap5;
    std::thread other([&] { onMap5 = playTwoHours(5, seed.seed() + 5); });
    const Outcome onMap9 = playTwoHours(9, seed.seed() + 9);
    other.join();
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::array<int, sim::kRoundKinds> kinds{};
    int gifts = 0, finds = 0;
    for (const Outcome* o : std::array<const Outcome*, 2>{&onMap9, &onMap5}) {
        SCOPED_TRACE(o == &onMap9 ? "map 9" : "map 5");
        const test::SessionVerdict& v = o->rounds;
        EXPECT_EQ(v.missed, 0);
        EXPECT_EQ(v.answered, v.caught);
        EXPECT_LE(v.started - v.caught, 3) << "only the rounds the stop cut short are left open";
        for (std::size_t k = 0; k < kinds.size(); ++k) kinds[k] += o->kinds[k];
        EXPECT_GE(o->visits, 2);
        EXPECT_EQ(o->mishandled, 0) << "ticked fish sold, the others declined";
        EXPECT_EQ(o->boxes, 1);
        EXPECT_TRUE(o->alarmDuringBox);
        EXPECT_FALSE(o->alarmAfter);
        EXPECT_GE(o->helps, 2);
        EXPECT_EQ(o->wrongHelps, 0);
        EXPECT_EQ(o->unhelped, 0);
        EXPECT_GE(o->calls, 1);
        EXPECT_EQ(o->callsAnswered, o->calls);
        // The leader's preparation, one for each call, and the leader's hourly one.
        EXPECT_GE(o->regroups, 1 + o->calls + 1);
        // The hour itself: no worker goes longer than it without a regroup,
        // but for the pass or the answer it is in when the hour is over, and
        // the leader, which nothing else regrouped, waited it out once.
        int hourly = 0;
        for (const std::vector<std::int32_t>& window : o->sinceLastRegroupMs) {
            for (const std::int32_t ms : window) {
                EXPECT_LE(ms, 3600000 + 60000);
                hourly += ms > 3600000 ? 1 : 0;
            }
        }
        ASSERT_FALSE(o->sinceLastRegroupMs[0].empty());
        EXPECT_GT(o->sinceLastRegroupMs[0][0], 3600000);
        EXPECT_EQ(o->giftsTaken, o->gifts);
        EXPECT_EQ(o->findsTaken, o->finds);
        gifts += o->gifts;
        finds += o->finds;
        std::printf(
            "map %d, team of 3, 2 h simulated: %d rounds, %d caught, %d missed; reaction median %u ms, p99 %u ms; "
            "%d buyer visits, %d helps, %d regroup calls, %d regroups in all (%d after an hour), %d gifts, "
            "%d finds, 1 reward box; journal digest %s\n",
            o == &onMap9 ? 9 : 5, v.started, v.caught, v.missed, v.reactionMedianMs, v.reactionP99Ms, o->visits,
            o->helps, o->calls, o->regroups, hourly, o->gifts, o->finds, o->digest.c_str());
    }
    EXPECT_GT(gifts, 0);
    EXPECT_GT(finds, 0);
    for (std::size_t k = 0; k < kinds.size(); ++k)
        EXPECT_GT(kinds[k], 0) << sim::roundKindName(static_cast<RoundKind>(k));
    std::printf("both sessions in %.0f s of real time\n", wallS);
}

}  // namespace
}  // namespace fr
