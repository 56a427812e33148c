// The program's fishing against the simulated game that judges every answer:
// the game's message lines, each kind of round played through to the catch,
// a miss letting the fish escape, and a team of three fishing for a long
// simulated time with every round answered in time and right.
#include "sim/fishing_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
    // The marks stand on glyph pixels of the game's font; the fake font's 竿
    // has no ink at its mark, so only 鱼 and the two red pixels are checked.
    EXPECT_TRUE(shows(1, 4, MessageChar::Fish));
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

// A deadline the program cannot meet: the fish escapes with the dot, and the
// program casts again after it.
TEST(FishingGame, AMissedDeadlineLetsTheFishEscapeAndTheNextRoundFollows) {
    test::FishingSession s;
    s.addTeam({sim_texts::kDefaultNames[0]}, RoundKind::Rod);
    s.windows[0].game->setDeadline(1);
    s.runFor(60000);
    s.stop();
    const test::SessionVerdict v = test::judge(s.tallies());
    EXPECT_GE(v.missed, 3);
    EXPECT_GE(v.started, v.missed);
    EXPECT_LE(v.started - v.missed - v.caught, 1);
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

}  // namespace
}  // namespace fr
