// gamesim's fishing scenario on the fake desktop: the teams' windows laid out
// as gamesim lays them out, read by the program (panel, own column, start
// map); the control channel's commands, its malformed lines and the commands
// nobody carries out; a buyer raised between rounds and answered by the
// program; each command reaching the windows and teams it names only.
#include "sim/fishing_scenario.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/automation_state.h"
#include "automation/message_lines.h"
#include "game/maps.h"
#include "platform/fake/fake_draw_panel.h"
#include "sim/fake_game_host.h"
#include "sim/sim_texts.h"
#include "tests/support/driven_window.h"
#include "tests/support/harness_worker.h"

namespace fr {
namespace {

using sim::ControlCommand;
using sim::ControlVerb;
using sim::Visitor;

// Each case pins both parts of parseControlLine's result: a parsed line has a command and an empty
// error, and a malformed one has no command and a reason. The cases show that surrounding spaces,
// tabs and a trailing \r are dropped, that verbs are case-sensitive, and that a number must be
// positive, plain and small enough. A fish of 11 and a column of 6 are refused as out of range,
// while fish 10 and column 2 pass.
TEST(FishingControl, EachCommandParsesAndMalformedLinesSayWhy) {
    struct Case {
        const char* line;
        std::optional<ControlCommand> command;
        const char* error;
    } cases[] = {
        {"buyer 2 bear 3", ControlCommand{ControlVerb::Buyer, 2, 0, 0, Visitor::Bear, 3}, ""},
        {"  buyer\t1 steward 10\r", ControlCommand{ControlVerb::Buyer, 1, 0, 0, Visitor::PalaceSteward, 10}, ""},
        {"buyer 1 rich 2", ControlCommand{ControlVerb::Buyer, 1, 0, 0, Visitor::RichServant, 2}, ""},
        {"buyer 1 minister 7", ControlCommand{ControlVerb::Buyer, 1, 0, 0, Visitor::MinisterServant, 7}, ""},
        {"regroup 2", ControlCommand{ControlVerb::Regroup, 0, 2}, ""},
        {"quit", ControlCommand{ControlVerb::Quit}, ""},
        {"rewardbox", ControlCommand{ControlVerb::RewardBox}, ""},
        {"rewardbox 2", ControlCommand{ControlVerb::RewardBox, 2}, ""},
        {"answer-rewardbox", ControlCommand{ControlVerb::AnswerRewardBox}, ""},
        {"answer-rewardbox 3", ControlCommand{ControlVerb::AnswerRewardBox, 3}, ""},
        {"answer-rewardbox 1 2", std::nullopt, "wrong number of arguments"},
        {"report", ControlCommand{ControlVerb::Report}, ""},
        {"flash 3 2", ControlCommand{ControlVerb::Flash, 3, 0, 2}, ""},
        {"leave 1", ControlCommand{ControlVerb::Leave, 0, 1}, ""},
        {"hang 2 2500", ControlCommand{ControlVerb::Hang, 2, 0, 0, Visitor::Bear, 0, 2500}, ""},
        {"hang 2", std::nullopt, "wrong number of arguments"},
        {"hang 2 0", std::nullopt, "not a number: 0"},
        {"", std::nullopt, "empty line"},
        {"   ", std::nullopt, "empty line"},
        {"fish 1", std::nullopt, "unknown command"},
        {"Buyer 1 bear 3", std::nullopt, "unknown command"},
        {"buyer 1 bear", std::nullopt, "wrong number of arguments"},
        {"quit now", std::nullopt, "wrong number of arguments"},
        {"buyer 1 sea 3", std::nullopt, "no such buyer: sea"},
        {"buyer x bear 3", std::nullopt, "not a number: x"},
        {"buyer 0 bear 3", std::nullopt, "not a number: 0"},
        {"buyer 1 bear 3x", std::nullopt, "not a number: 3x"},
        {"buyer 1 bear -3", std::nullopt, "not a number: -3"},
        {"buyer 1 bear 11", std::nullopt, "no such fish: 11"},
        {"flash 1 6", std::nullopt, "no such column: 6"},
        {"regroup 99999999999", std::nullopt, "not a number: 99999999999"},
    };
    // SCOPED_TRACE tags any failure in the loop with the line under test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const sim::ControlParse p = sim::parseControlLine(c.line);
        EXPECT_EQ(p.command, c.command);
        EXPECT_EQ(p.error, c.error);
    }
}

// ControlLines hands out only lines ended by \n and drops a \r before it. An empty line between
// two newlines comes out as "". The unended tail ("regr") is held until a later chunk completes it
// ("regroup 1").
TEST(FishingControl, LinesAreTakenWholeAndUnpluggedCommandsAreUnknown) {
    sim::ControlLines lines;
    EXPECT_TRUE(lines.take("buyer 1 be").empty()) << "a line not yet ended waits";
    EXPECT_EQ(lines.take("ar 3\r\nquit\n\nregr"), (std::vector<std::string>{"buyer 1 bear 3", "quit", ""}));
    EXPECT_EQ(lines.take("oup 1\n"), std::vector<std::string>{"regroup 1"});

    // Only the quit verb gets a handler, so the parsed "rewardbox" and "flash 1 2" answer "unknown
    // command". Every answer is prefixed with control "<line>": .
    sim::ControlChannel channel;
    std::vector<ControlCommand> taken;
    channel.plug(ControlVerb::Quit, [&](const ControlCommand& c) {
        taken.push_back(c);
        return std::string("quitting");
    });
    EXPECT_EQ(channel.take("quit"), "control \"quit\": quitting");
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_EQ(channel.take("rewardbox"), "control \"rewardbox\": unknown command");
    EXPECT_EQ(channel.take("flash 1 2"), "control \"flash 1 2\": unknown command");
    // The parse error is reported before any handler is looked up, so the quit handler does not
    // run.
    EXPECT_EQ(channel.take("quit 1"), "control \"quit 1\": wrong number of arguments");
    EXPECT_EQ(taken.size(), 1u) << "a malformed line is carried out by nobody";
}

// With teams {3, 2, 1}, fishingSeats gives six seats numbered in team order. Columns restart at 0
// in each team, names come from spec.names and then kDefaultNames by window index, and team 1 gets
// map 5 while the others get 9.
TEST(FishingScene, TeamsTakeTheirMapsNamesAndColumns) {
    sim::FishingSceneSpec spec;
    spec.teams = {3, 2, 1};
    spec.names = {"a", "b"};
    const auto seats = sim::fishingSeats(spec);
    ASSERT_EQ(seats.size(), 6u);
    const struct {
        int team, column, map;
        std::string name;
    } expected[] = {
        {0, 0, 9, "a"},
        {0, 1, 9, "b"},
        {0, 2, 9, sim_texts::kDefaultNames[2]},
        {1, 0, 5, sim_texts::kDefaultNames[3]},
        {1, 1, 5, sim_texts::kDefaultNames[4]},
        {2, 0, 9, sim_texts::kDefaultNames[5]},
    };
    for (std::size_t i = 0; i < seats.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seats[i].window, static_cast<int>(i));
        EXPECT_EQ(seats[i].team, expected[i].team);
        EXPECT_EQ(seats[i].column, expected[i].column);
        EXPECT_EQ(seats[i].map, expected[i].map);
        EXPECT_EQ(seats[i].name, expected[i].name);
        // teamNames lists the seat's whole team by column, so each seat finds its own name at its
        // own column.
        EXPECT_EQ(seats[i].teamNames[static_cast<std::size_t>(seats[i].column)], seats[i].name);
    }
    EXPECT_NE(seats[0].seed, seats[1].seed);
    // With the Selling start, seat 3 (team 1's first member) is given map 1 instead of 5.
    spec.start = sim::FishingStart::Selling;
    EXPECT_EQ(sim::fishingSeats(spec)[3].map, 1);

    // An empty team list, a team of zero and a team of six each produce no seats at all, not a
    // shorter list.
    const std::vector<std::vector<int>> badTeams{{}, {3, 0}, {6}};
    for (const auto& teams : badTeams) {
        spec.teams = teams;
        EXPECT_TRUE(sim::fishingSeats(spec).empty());
    }
    spec.teams = {2};
    spec.maps = {9, 7};
    EXPECT_TRUE(sim::fishingSeats(spec).empty()) << "a map to fish on is 9 or 5";
}

// The scene of two teams as gamesim builds it, with the program's workers.
struct Scene {
    FakePlatform platform{Size{1920, 1080}};
    std::vector<std::unique_ptr<sim::TeamModel>> teams;  // outlive the clients
    // host takes platform, so platform must be declared first, since members are built in
    // declaration order.
    sim::FakeGameHost host{platform};
    FakeDrawPanel gamePanel;
    FakeDrawPanel programPanel;
    AutomationState state;
    // masks is built from programPanel, which is declared above it, so that the panel exists when
    // buildMessageMasks runs.
    MessageMasks masks = buildMessageMasks(programPanel);
    std::vector<sim::FishingSeat> seats;
    std::vector<WindowHandle> handles;
    std::vector<sim::FishingWindow> windows;
    // This holds the lines logged by every window's fishing layers, each starting with "wN ";
    // journalHas filters them by window.
    std::vector<std::string> journal;
    sim::ControlChannel channel;
    // The quit handler plugged in build sets this flag.
    bool quit = false;

    // Teams {3, 2} give five windows, laid out three to a row at 640 by 490 steps: window 4 sits
    // at (640, 490). noMap lists the window indices that are drawn on no map.
    void build(sim::FishingStart start, std::vector<int> noMap = {}) {
        sim::FishingSceneSpec spec;
        spec.teams = {3, 2};
        spec.start = start;
        spec.noMap = std::move(noMap);
        seats = sim::fishingSeats(spec);
        teams = sim::fishingTeams(seats, start);
        // The cursor signature is set before any worker steers, because workers steer the cursor
        // through this state.
        state.cursorSignature.set({152, 240, 224, 176, 156, 88});
        for (const sim::FishingSeat& s : seats) {
            const WindowHandle w = host.addGame(Point{640 * (s.window % 3), 490 * (s.window / 3)}, "s", s.name,
                                                std::to_string(s.window + 1));
            handles.push_back(w);
            // fishingTeams may return no teams for some starts. Each window's layers then get
            // nullptr, which is why "regroup 1" answers "no such team" with the Selling start.
            sim::TeamModel* team = teams.empty() ? nullptr : teams[static_cast<std::size_t>(s.team)].get();
            windows.push_back(sim::addFishingLayers(host.game(w), gamePanel, s, start, team,
                                                    [this](const std::string& l) { journal.push_back(l); }));
            test::addDrivenWindow(state, w, platform.dcOf(w));
        }
        // The team lookup returns nullptr for any index outside teams. With two teams, "regroup 3"
        // reaches that case and answers "no such team".
        sim::plugFishingCommands(
            channel, seats, [this](int w) { return &windows.at(static_cast<std::size_t>(w)); },
            [this](int t) {
                return t >= 0 && t < static_cast<int>(teams.size()) ? teams[static_cast<std::size_t>(t)].get()
                                                                    : nullptr;
            },
            [this] { quit = true; });
        // This advances the fake clock so that what the layers just added is drawn before any
        // worker reads pixels.
        platform.advance(20);
    }

    // workerIndex is window + 1, the same 1-based numbering as the journal's "wN" prefix and the
    // control commands: "buyer 5" names window 4.
    std::unique_ptr<test::HarnessWorker> worker(int window) {
        auto w = std::make_unique<test::HarnessWorker>(WorkerContext{platform, state, masks, programPanel});
        w->gameWindow = handles[static_cast<std::size_t>(window)];
        w->gameDc = platform.dcOf(w->gameWindow);
        w->workerIndex = window + 1;
        return w;
    }

    // The journal of window (0-based) names it w1, w2, ...
    bool journalHas(int window, const std::string& text) const {
        // The check rfind(prefix, 0) == 0 is a starts-with test. The trailing space keeps "w1 "
        // from matching a line for "w10".
        const std::string prefix = "w" + std::to_string(window + 1) + " ";
        for (const std::string& l : journal)
            if (l.rfind(prefix, 0) == 0 && l.find(text) != std::string::npos) return true;
        return false;
    }
};

// For every seat the worker syncs, and then finds its panel top and its own column's x. No round
// is on before a cast, and the map read from the pixels equals the seat's map.
TEST(FishingScene, TheProgramFindsEachWindowsPanelAndOwnColumn) {
    Scene f;
    f.build(sim::FishingStart::Panel);
    for (const sim::FishingSeat& s : f.seats) {
        SCOPED_TRACE(s.window);
        auto w = f.worker(s.window);
        ASSERT_EQ(w->syncTeam(), 1);
        EXPECT_EQ(w->columnX, sim::fishingColumnX(s.column));
        EXPECT_EQ(w->panelTop, sim::kFishingPanelTop);
        ASSERT_NE(f.windows[static_cast<std::size_t>(s.window)].layers.game, nullptr);
        EXPECT_FALSE(f.windows[static_cast<std::size_t>(s.window)].layers.game->roundOn());
        EXPECT_EQ(detectStartMap(f.platform, w->gameDc), s.map);
    }
}

// Neither start draws a fishing panel. A buyer request is refused, a broadcast reward box reaches
// no window, and regroup's answer depends on whether that start builds teams.
TEST(FishingScene, StartsWithoutThePanelShowNoPanelAndTakeNoFishingEvents) {
    const struct {
        sim::FishingStart start;
        MapId map;
        const char* regroup;
    } cases[] = {
        {sim::FishingStart::Marks, 9, "team called together"},
        {sim::FishingStart::Selling, 1, "no such team"},
    };
    for (const auto& c : cases) {
        Scene f;
        f.build(c.start);
        auto w = f.worker(0);
        EXPECT_FALSE(findFishingPanel(f.platform, w->gameDc, w->viewTop, w->panelTop));
        EXPECT_EQ(detectStartMap(f.platform, w->gameDc), c.map);
        EXPECT_EQ(f.channel.take("buyer 1 bear 3"), "control \"buyer 1 bear 3\": no fishing in that window");
        EXPECT_EQ(f.channel.take("rewardbox"), "control \"rewardbox\": reward box raised in 0 window(s)");
        EXPECT_EQ(f.channel.take("regroup 1"), std::string("control \"regroup 1\": ") + c.regroup);
    }
}

TEST(FishingScene, AWindowOnNoMapShowsNoStartMap) {
    for (const sim::FishingStart start : {sim::FishingStart::Marks, sim::FishingStart::Selling}) {
        Scene f;
        f.build(start, {1});
        // Window 1 is listed in noMap and reads map 0, while window 0 still shows a real map.
        EXPECT_NE(detectStartMap(f.platform, f.worker(0)->gameDc), 0);
        EXPECT_EQ(detectStartMap(f.platform, f.worker(1)->gameDc), 0);
    }
}

// A buyer asked for during a round comes once the round is over (here the
// fish escapes, nobody answers); the program reads it in line 4, sells the
// ticked fish, and its next cast starts a round again.
TEST(FishingScene, ABuyerComesBetweenRoundsAndIsAnsweredByTheProgram) {
    Scene f;
    f.build(sim::FishingStart::Panel);
    const int window = 4;  // team 2's second member, column 2
    auto w = f.worker(window);
    ASSERT_EQ(w->syncTeam(), 1);
    sim::FishingGameLayer& game = *f.windows[static_cast<std::size_t>(window)].layers.game;
    const auto visitOn = [&] { return f.windows[static_cast<std::size_t>(window)].visits.dialog->shown(); };
    ASSERT_EQ(w->castIfOwnSpotIdle(), 1);
    f.platform.advance(40);
    ASSERT_TRUE(game.roundOn());
    // The command numbers windows from 1, so 5 is window 4; 9 is past the five windows.
    EXPECT_EQ(f.channel.take("buyer 5 bear 3"), "control \"buyer 5 bear 3\": buyer raised");
    EXPECT_EQ(f.channel.take("buyer 9 bear 3"), "control \"buyer 9 bear 3\": no such window");
    // The fake clock runs 500 ticks while the round is on, and the buyer is held back through
    // them.
    f.platform.advance(500);
    EXPECT_FALSE(visitOn()) << "no visitor during a round";
    // This polls in 100-tick steps, at most 10,000 ticks, for the round to end and the visitor to
    // appear. The ASSERT that follows stops the test instead of waiting for ever.
    for (int k = 0; k < 100 && !visitOn(); ++k) f.platform.advance(100);
    ASSERT_TRUE(visitOn());
    // One missed fish shows that the round ended by the escape.
    EXPECT_EQ(game.tally().missed, 1);
    EXPECT_TRUE(cellMasksEqual(w->captureLineCellMask(1, 4), f.masks.of(MessageChar::Meet)));
    EXPECT_TRUE(game.interrupted()) << "the buyer waits for an answer";

    f.state.fishSelection[2] = 2;  // 河蟹 for the bear
    w->hoveredType = 5;
    EXPECT_EQ(w->handleSuddenNpc(4), 1);
    f.platform.advance(40);
    EXPECT_FALSE(game.interrupted());
    EXPECT_TRUE(f.journalHas(window, " fish sold"));
    // Window 3 is window 4's teammate, and it logs nothing about the buyer.
    EXPECT_FALSE(f.journalHas(3, "buyer")) << "only the window asked for";
    ASSERT_EQ(game.tally().buyerVisits.size(), 1u);
    EXPECT_EQ(game.tally().buyerVisits[0].outcome, sim::FishingTally::Sale::Sold);
    // The next cast after the sale starts a round again.
    EXPECT_EQ(w->castIfOwnSpotIdle(), 1);
    f.platform.advance(40);
    EXPECT_TRUE(game.roundOn());
}

// Each command reaches the windows or the team it names, and only those.
TEST(FishingScene, EachCommandActsOnTheWindowsItNames) {
    Scene f;
    f.build(sim::FishingStart::Panel);
    // The helper runs a command, advances 40 ticks so the windows act, and returns the text after
    // the "\": " prefix. For example, control "rewardbox 2": reward box raised becomes "reward box
    // raised".
    const auto take = [&](const std::string& line) {
        const std::string answer = f.channel.take(line);
        f.platform.advance(40);
        return answer.substr(answer.find("\": ") + 3);
    };
    const auto tally = [&](int window) { return f.windows[static_cast<std::size_t>(window)].layers.game->tally(); };
    // "rewardbox 2" reaches window index 1 alone.
    EXPECT_EQ(take("rewardbox 2"), "reward box raised");
    EXPECT_TRUE(f.windows[1].layers.game->rewardBoxShown());
    EXPECT_FALSE(f.windows[0].layers.game->rewardBoxShown());
    // With no number the box goes to all five windows, so window 1 now has a second box waiting.
    EXPECT_EQ(take("rewardbox"), "reward box raised in 5 window(s)");
    EXPECT_EQ(take("answer-rewardbox 2"), "reward box answered");
    EXPECT_EQ(tally(1).rewardBoxesAnswered, 1);
    EXPECT_EQ(tally(0).rewardBoxes, 1);
    EXPECT_EQ(take("answer-rewardbox"), "reward box answered in 5 window(s)");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(tally(k).rewardBoxesAnswered, 1) << k;
    // After one broadcast answer, window 1 still shows its second box, so one more
    // "answer-rewardbox 2" is needed.
    EXPECT_TRUE(f.windows[1].layers.game->rewardBoxShown()) << "the second box waited for the first";
    EXPECT_EQ(take("answer-rewardbox 2"), "reward box answered");

    // "flash 4 2" names window index 3 with column 2; window 4 does not change.
    EXPECT_EQ(take("flash 4 2"), "fish flash raised");
    EXPECT_EQ(tally(3).flashes, 1);
    EXPECT_EQ(tally(4).flashes, 0);
    EXPECT_EQ(take("flash 7 2"), "no such window");

    // "regroup 2" is team index 1, windows 3 and 4; only two teams exist, so 3 is refused.
    EXPECT_EQ(take("regroup 2"), "team called together");
    EXPECT_EQ(take("regroup 3"), "no such team");
    EXPECT_TRUE(f.journalHas(3, "team: the team called together"));
    EXPECT_TRUE(f.journalHas(4, "team: the team called together"));
    EXPECT_FALSE(f.journalHas(0, "team: the team called together"));

    // "leave 1" concerns team index 0: windows 1 and 2 log it, and team 1's window 4 does not.
    EXPECT_EQ(take("leave 1"), "the leader left");
    EXPECT_TRUE(f.journalHas(1, "team: the leader left"));
    EXPECT_TRUE(f.journalHas(2, "team: the leader left"));
    EXPECT_FALSE(f.journalHas(4, "team: the leader left"));

    // "report" parses, but plugFishingCommands leaves it unplugged, so the channel answers
    // "unknown command".
    EXPECT_EQ(take("report"), "unknown command") << "gamesim reports what the fake desktop cannot";
    EXPECT_EQ(take("quit"), "quitting");
    EXPECT_TRUE(f.quit);
}

}  // namespace
}  // namespace fr
