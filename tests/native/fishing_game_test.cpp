// The program's fishing against the simulated game that judges every answer:
// the game's message lines, each kind of round played through to the catch,
// a miss letting the fish escape, a catch that is a find, a team of three
// fishing for a long simulated time with every round answered in time and
// right, and the game's interruptions met inside a session: buyers, the
// reward box, a mate's flashing fish, the leader's regroup call, a gift.
#include "sim/fishing_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/input.h"
#include "sim/sim_texts.h"
#include "tests/support/fishing_session.h"

namespace fr {
namespace {

using sim::RoundKind;

std::string chars(int n, const char* c = "\xD3\xE3") {  // n times 鱼
    std::string s;
    for (int k = 0; k < n; ++k) s += c;
    return s;
}

TEST(MessageLines, FillFromTheTopThenScrollAndWrapLongMessages) {
    sim::MessageLines lines;
    lines.add(chars(3));
    ASSERT_EQ(lines.lines().size(), 1u);
    // Eleven characters: ten on one line, the eleventh on the next.
    lines.add(chars(10) + "ab");
    ASSERT_EQ(lines.lines().size(), 3u);
    EXPECT_EQ(lines.lines()[1].gbk, chars(10));
    EXPECT_EQ(lines.lines()[2].gbk, "ab");
    lines.add("x");
    lines.add("y");  // the fifth line: the first leaves, the newest is line 4
    ASSERT_EQ(lines.lines().size(), 4u);
    EXPECT_EQ(lines.lines()[0].gbk, chars(10));
    EXPECT_EQ(lines.lines()[3].gbk, "y");
    // The dot takes the first cell; nine characters follow it on its line.
    lines.addDot(chars(12));
    EXPECT_TRUE(lines.lines()[3].dot);
    EXPECT_EQ(lines.lines()[3].gbk, chars(9));
}

// The welcome lines the area starts with, and the red regroup call with its
// two marks. (The round messages are read in their cells by the rounds below.)
TEST(FishingGameScreen, TheProgramReadsTheGamesMessagesInTheirCells) {
    test::FishingSession s;
    s.addTeam({sim_texts::kDefaultNames[0]});
    sim::FishingGameLayer& game = *s.windows[0].game;
    s.platform.sleep(20);
    test::HarnessWorker w(WorkerContext{s.platform, s.state, s.masks, s.programPanel});
    w.gameWindow = s.windows[0].window;
    w.gameDc = s.platform.dcOf(w.gameWindow);
    w.viewTop = test::FishingSession::kViewTop;
    w.columnX = 12;
    const auto shows = [&](int c, int l, MessageChar ch) {
        return cellMasksEqual(w.captureLineCellMask(c, l), s.masks.of(ch));
    };
    // The welcome lines hold nothing the program looks for.
    EXPECT_FALSE(cellMasksEqual(w.captureLineCellMask(1, 1), s.masks.blank));
    game.callTeam();
    s.platform.sleep(20);
    // The marks stand on glyph pixels of the game's font: 鱼竿 still reads.
    EXPECT_TRUE(shows(1, 4, MessageChar::Fish));
    EXPECT_TRUE(shows(2, 4, MessageChar::Rod));
    const DeviceContext dc = w.gameDc;
    EXPECT_EQ(s.platform.getPixel(dc, 12 + 3, 22 + 391), sim::bgr(0, 0, 248));
    EXPECT_EQ(s.platform.getPixel(dc, 12 + 14, 22 + 391), sim::bgr(0, 0, 248));
}

// Each kind forced, played by one worker on its own fishing map: every round
// is answered in time and right, and the fish is caught.
TEST(FishingGame, EachKindOfRoundIsAnsweredInTimeAndTheFishCaught) {
    struct Case {
        RoundKind kind;
        int map;
    } cases[] = {
        {RoundKind::Seems, 9},        {RoundKind::Rod, 9},       {RoundKind::Hook, 9},
        {RoundKind::StillWater, 9},   {RoundKind::FishBelow, 9}, {RoundKind::StillWater2, 5},
        {RoundKind::WaterSurface, 5}, {RoundKind::OddFish, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sim::roundKindName(c.kind));
        test::FishingSession s;
        s.map = c.map;
        s.addTeam({sim_texts::kDefaultNames[0]}, c.kind);
        // Several rounds, so the game draws each kind's different paths.
        s.runFor(120000);
        s.stop();
        const test::SessionVerdict v = test::judge(s.tallies());
        EXPECT_GE(v.caught, 6);
        EXPECT_EQ(v.missed, 0);
        EXPECT_LE(v.started - v.caught, 1) << "only the round the stop cut short is left open";
        EXPECT_EQ(v.answered, v.caught);
    }
}

// When the game's log says each round started and each fish escaped.
struct RoundTimes {
    std::vector<std::uint32_t> starts, escapes;
};
RoundTimes roundTimes(const sim::FishingGameLayer& game) {
    RoundTimes t;
    for (const std::string& e : game.events()) {
        unsigned at = 0;
        int round = 0;
        char word[16] = {};
        if (std::sscanf(e.c_str(), "%u round %d", &at, &round) == 2)
            t.starts.push_back(at);
        else if (std::sscanf(e.c_str(), "%u %15s", &at, word) == 2 && std::string(word) == "escaped")
            t.escapes.push_back(at);
    }
    return t;
}

// The first round start after `at`, if any.
std::optional<std::uint32_t> startAfter(const RoundTimes& t, std::uint32_t at) {
    for (std::uint32_t s : t.starts)
        if (s > at) return s;
    return std::nullopt;
}

// A deadline the program cannot meet: each fish escapes at its first message
// while the press that answers it still steers the cursor. The cast after the
// escape must not fight that press for the cursor: the next round follows at
// once, every time.
TEST(FishingGame, AMissedDeadlineLetsTheFishEscapeAndTheNextRoundFollows) {
    test::FishingSession s;
    s.addTeam({sim_texts::kDefaultNames[0]}, RoundKind::Rod);
    s.windows[0].game->setDeadline(1);
    s.runFor(60000);
    s.stop();
    const std::uint32_t end = s.platform.tickCount();
    const test::SessionVerdict v = test::judge(s.tallies());
    EXPECT_GE(v.missed, 3);
    EXPECT_LE(v.started - v.missed - v.caught, 1);
    // From the escape: a pass sees the dot (100 ms), the press ends its
    // steering (550 ms at most) and its click (270 ms), then the cast's
    // steering and click (820 ms): under two seconds.
    const RoundTimes t = roundTimes(*s.windows[0].game);
    ASSERT_FALSE(t.escapes.empty());
    for (std::uint32_t escaped : t.escapes) {
        const std::optional<std::uint32_t> next = startAfter(t, escaped);
        const std::uint32_t gap = (next ? *next : end) - escaped;
        if (next || end - escaped >= 2000) {
            EXPECT_LT(gap, 2000u) << "escape at " << escaped << (next ? "" : ", no round after it");
        }
    }
}

// A window that missed goes on fishing at the game's rate. Three fish escape,
// then the game gives its usual 3 s. A round of this kind takes at most
// 18.1 s by the game's own timings: the bite (3 s at most), three messages
// each answered within their 3 s and followed by a pause of at most 1.2 s,
// and the catch (the find's and the dialog's clicks and the next cast, three
// steerings and clicks of 820 ms at most). So the two minutes from the first
// escape hold at least six rounds.
TEST(FishingGame, AfterMissesAWindowGoesOnFishingAtTheGamesRate) {
    test::FishingSession s;
    s.addTeam({sim_texts::kDefaultNames[0]}, RoundKind::Rod);
    s.windows[0].game->setDeadlineForRounds(3, 1);
    s.runFor(140000);
    s.stop();
    const RoundTimes t = roundTimes(*s.windows[0].game);
    ASSERT_FALSE(t.escapes.empty());
    const std::uint32_t from = t.escapes.front();
    const auto rounds = std::count_if(t.starts.begin(), t.starts.end(),
                                      [&](std::uint32_t at) { return at > from && at - from <= 120000; });
    EXPECT_GE(rounds, 6) << "rounds in the two minutes after the first escape";
    const sim::FishingTally tally = s.windows[0].game->tally();
    EXPECT_EQ(tally.missed, 3) << "only the rounds given no time are missed";
    std::printf("after the first escape: %d rounds in two minutes\n", static_cast<int>(rounds));
}

// A catch that is a find shows 发现 and the find's dialog, which must be
// answered on its row within the deadline. Opened at once, the round's own
// watch answers it; opened later, after that watch has gone, the loop's
// check of an open dialog does.
TEST(FishingGame, AFindIsTakenInTimeWhetherItsDialogOpensAtOnceOrLater) {
    for (const std::uint32_t delayMs : {0u, 4000u}) {
        SCOPED_TRACE(delayMs);
        test::FishingSession s;
        s.addTeam({sim_texts::kDefaultNames[0]}, RoundKind::Rod);
        sim::FishingGameLayer& game = *s.windows[0].game;
        game.raiseFind(delayMs);  // the first catch
        s.runFor(1000);
        ASSERT_TRUE(s.runUntil([&] { return game.tally().caught + game.tally().missed >= 1; }, 60000));
        EXPECT_EQ(game.tally().finds, 1);
        EXPECT_EQ(game.tally().findsTaken, 1);
        EXPECT_EQ(game.tally().missed, 0);
        // The plain catches after it are answered as before.
        ASSERT_TRUE(s.runUntil([&] { return game.tally().caught >= 3; }, 90000));
        s.stop();
        EXPECT_EQ(game.tally().missed, 0);
        EXPECT_FALSE(game.dialogShown());
    }
}

// The find's answer row is (146, 278) +- (70, 4), its edges included. Once
// the round has come to its find, the worker is stopped and the test clicks
// the dialog itself: clicks a pixel or two beyond a corner's edges leave the
// find open, a click on the corner takes it.
TEST(FishingGame, AFindsAnswerRowTakesClicksUpToItsEdgesAndNoFurther) {
    struct Case {
        Point corner;
        std::vector<Point> beside;
    } cases[] = {
        {{76, 274}, {{75, 274}, {76, 273}, {74, 272}}},
        {{216, 274}, {{217, 274}, {216, 273}, {218, 272}}},
        {{76, 282}, {{75, 282}, {76, 283}, {74, 284}}},
        {{216, 282}, {{217, 282}, {216, 283}, {218, 284}}},
    };
    const auto text = [](Point p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.corner));
        test::FishingSession s;
        s.addTeam({sim_texts::kDefaultNames[0]}, RoundKind::Rod);
        sim::FishingGameLayer& game = *s.windows[0].game;
        const WindowHandle window = s.windows[0].window;
        game.raiseFind(5000);
        s.runFor(20);
        const auto logged = [&](const std::string& what) {
            for (const std::string& e : game.events())
                if (e.find(what) != std::string::npos) return true;
            return false;
        };
        for (int waited = 0; !logged("caught, a find") && waited < 60000; waited += 20) s.platform.sleep(20);
        ASSERT_TRUE(logged("caught, a find"));
        s.stop();
        for (int waited = 0; !game.dialogShown() && waited < 6000; waited += 20) s.platform.sleep(20);
        ASSERT_TRUE(game.dialogShown());
        const auto click = [&](Point p) {
            sendMouseMessage(s.platform, window, p.x, p.y, MouseMessageKind::Move);
            s.platform.sleep(20);
            clickAtCursor(s.platform, window, MouseMessageKind::LeftClick);
        };
        for (const Point p : c.beside) {
            click(p);
            EXPECT_TRUE(logged("click beside the find's answer at " + text(p)));
        }
        EXPECT_TRUE(game.dialogShown()) << "a click beside the row takes nothing";
        click(c.corner);
        s.platform.sleep(20);
        EXPECT_TRUE(logged("find's answer clicked at " + text(c.corner)));
        EXPECT_EQ(game.tally().findsTaken, 1);
        EXPECT_FALSE(game.dialogShown());
    }
}

// A team of three, each worker in its own column, rounds of random kinds. On
// the fake clock a reaction is made of the program's prescribed waits alone
// (the passes' 100 ms, the steering's pauses, the clicks' holds).
TEST(FishingGame, ATeamOfThreeAnswersEveryRoundOverALongSession) {
    // Five simulated minutes run in under a minute under the sanitizers; two
    // hours would take about seventeen (twenty minutes took 170 s).
    constexpr std::uint32_t kSessionMs = 5 * 60 * 1000;
    test::FishingSession s;
    s.addTeam({sim_texts::kDefaultNames[0], sim_texts::kDefaultNames[1], sim_texts::kDefaultNames[2]});
    s.runFor(kSessionMs);
    s.stop();
    const test::SessionVerdict v = test::judge(s.tallies());
    EXPECT_GE(v.started, 3 * static_cast<int>(kSessionMs / 60000)) << "a round a minute in each window at least";
    EXPECT_EQ(v.missed, 0);
    EXPECT_EQ(v.answered, v.caught);
    EXPECT_LE(v.started - v.caught, 3);
    std::printf(
        "team of 3, %u s simulated: %d rounds (%.0f per window-hour), %d caught, %d missed; reaction median "
        "%u ms, p99 %u ms over %zu answers\n",
        kSessionMs / 1000, v.started, v.started / 3.0 / (kSessionMs / 3600000.0), v.caught, v.missed,
        v.reactionMedianMs, v.reactionP99Ms, v.reactions);
}

// --- Interruptions inside a session ------------------------------------------------

// A team of three fishing on map 9; every round before, between and after the
// interruptions must be answered in time and right.
struct InterruptedTeam : ::testing::Test {
    test::FishingSession s;
    InterruptedTeam() {
        s.addTeam({sim_texts::kDefaultNames[0], sim_texts::kDefaultNames[1], sim_texts::kDefaultNames[2]});
    }
    sim::FishingGameLayer& game(int k) { return *s.windows[static_cast<std::size_t>(k)].game; }
    void expectEveryRoundAnswered() {
        s.stop();
        const test::SessionVerdict v = test::judge(s.tallies());
        EXPECT_GE(v.caught, 6);
        EXPECT_EQ(v.missed, 0);
        EXPECT_EQ(v.answered, v.caught);
        EXPECT_LE(v.started - v.caught, 3) << "only the rounds the stop cut short are left open";
    }
};

TEST_F(InterruptedTeam, BuyersGetTheTickedFishAndTheOthersAreDeclined) {
    using sim::Visitor;
    using Sale = sim::FishingTally::Sale;
    s.sellTo(Visitor::RichServant, 3);
    s.sellTo(Visitor::MinisterServant, 9);  // ticked for this buyer, asked by another
    s.runFor(20000);
    game(0).raiseBuyerVisit(Visitor::RichServant, 3);  // 河蟹, ten clicks on the item
    game(1).raiseBuyerVisit(Visitor::PalaceSteward, 9);
    game(2).raiseBuyerVisit(Visitor::Bear, 2);  // 河虾, not ticked
    s.runOn(60000);
    const std::vector<Sale> expected{Sale::Sold, Sale::Declined, Sale::Declined};
    for (int k = 0; k < 3; ++k) {
        const auto visits = game(k).tally().buyerVisits;
        ASSERT_EQ(visits.size(), 1u) << "window " << k;
        EXPECT_EQ(visits[0].outcome, expected[static_cast<std::size_t>(k)]) << "window " << k;
    }
    EXPECT_EQ(s.buyersMishandled(), 0);
    EXPECT_EQ(s.windows[0].visit.panel->items().size(), 19u) << "one 河蟹 left the panel";
    EXPECT_EQ(s.windows[1].visit.panel->items().size(), 20u);
    expectEveryRoundAnswered();
}

// The reward box hides the fishing panel and shows the team mark: the alarm
// sounds until the player answers, then the fishing goes on.
TEST_F(InterruptedTeam, TheRewardBoxSoundsTheAlarmUntilAnswered) {
    s.runFor(20000);
    game(2).raiseRewardBox();
    ASSERT_TRUE(s.runUntil([&] { return game(2).rewardBoxShown(); }, 30000));
    s.runOn(5000);
    EXPECT_TRUE(s.platform.soundPlaying());
    ASSERT_EQ(s.platform.soundLoops().size(), 1u);
    EXPECT_FALSE(s.platform.beeps().empty()) << "the speaker as well";
    EXPECT_TRUE(s.platform.soundStops().empty());
    game(2).answerRewardBox();
    s.runOn(3000);
    EXPECT_FALSE(s.platform.soundPlaying());
    EXPECT_EQ(s.platform.soundStops().size(), 1u);
    EXPECT_EQ(game(2).tally().rewardBoxesAnswered, 1);
    const int before = game(2).tally().caught;
    s.runOn(40000);
    EXPECT_GT(game(2).tally().caught, before) << "window 3 fishes again";
    EXPECT_EQ(s.platform.soundLoops().size(), 1u);
    expectEveryRoundAnswered();
}

// The leader's window sees two mates' fish flash: the help goes to the lower
// column first, then the other; a member whose own fish flashes helps nobody.
TEST_F(InterruptedTeam, FlashingFishAreHelpedLowerColumnFirstNeverTheOwn) {
    s.state.settings.flashFishHelp.store(1);
    s.runFor(20000);
    game(0).raiseFlashingFish(3);
    game(0).raiseFlashingFish(2);
    game(1).raiseFlashingFish(2);  // window 2's own column
    s.runOn(60000);
    const auto helps = game(0).tally().helps;
    ASSERT_EQ(helps.size(), 2u);
    EXPECT_EQ(helps[0].column, 2);
    EXPECT_EQ(helps[1].column, 3);
    EXPECT_TRUE(helps[0].right && helps[1].right);
    EXPECT_EQ(game(0).tally().flashesUnhelped, 0);
    EXPECT_TRUE(game(1).tally().helps.empty());
    EXPECT_EQ(game(1).tally().flashesUnhelped, 1);
    EXPECT_FALSE(game(0).interrupted());
    expectEveryRoundAnswered();
}

// A gift between rounds: its 得 line and notice hold the fishing until the
// worker's click closes the notice; then the rounds go on.
TEST_F(InterruptedTeam, AGiftIsTakenAndFishingGoesOn) {
    s.runFor(20000);
    game(1).raiseGift();
    ASSERT_TRUE(s.runUntil([&] { return game(1).tally().giftsTaken == 1; }, 30000)) << "the notice stays";
    EXPECT_EQ(game(1).tally().gifts, 1);
    const int caught = game(1).tally().caught;
    s.runOn(30000);
    EXPECT_GT(game(1).tally().caught, caught) << "window 2 fishes again";
    expectEveryRoundAnswered();
}

// The red 鱼竿 call is answered by the run loop's regroup: the panel is found
// and opened again, the own column found, and fishing goes on.
TEST_F(InterruptedTeam, ARegroupCallIsAnsweredAndFishingGoesOn) {
    s.runFor(20000);
    const int before = s.regroups();
    game(1).raiseRegroupCall();
    ASSERT_TRUE(s.runUntil([&] { return game(1).tally().regroupsAnswered == 1; }, 30000));
    EXPECT_GT(s.regroups(), before);
    const int caught = game(1).tally().caught;
    s.runOn(30000);
    EXPECT_GT(game(1).tally().caught, caught);
    EXPECT_EQ(game(1).tally().regroupCalls, 1);
    expectEveryRoundAnswered();
}

}  // namespace
}  // namespace fr
