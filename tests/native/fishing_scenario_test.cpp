// gamesim's fishing scenario on the fake desktop: the teams' windows laid out
// as gamesim lays them out, read by the program (panel, own column); the
// control channel's commands, its malformed lines and the commands not yet
// carried out; a buyer raised between rounds and answered by the program, and
// the regroup call shown in the team's windows only.
#include "sim/fishing_scenario.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/automation_state.h"
#include "automation/message_lines.h"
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
        {"answer-rewardbox", ControlCommand{ControlVerb::AnswerRewardBox}, ""},
        {"flash 3 2", ControlCommand{ControlVerb::Flash, 3, 0, 2}, ""},
        {"leave 1", ControlCommand{ControlVerb::Leave, 0, 1}, ""},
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const sim::ControlParse p = sim::parseControlLine(c.line);
        EXPECT_EQ(p.command, c.command);
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(FishingControl, LinesAreTakenWholeAndUnpluggedCommandsAreUnknown) {
    sim::ControlLines lines;
    EXPECT_TRUE(lines.take("buyer 1 be").empty()) << "a line not yet ended waits";
    EXPECT_EQ(lines.take("ar 3\r\nquit\n\nregr"), (std::vector<std::string>{"buyer 1 bear 3", "quit", ""}));
    EXPECT_EQ(lines.take("oup 1\n"), std::vector<std::string>{"regroup 1"});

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
    EXPECT_EQ(channel.take("quit 1"), "control \"quit 1\": wrong number of arguments");
    EXPECT_EQ(taken.size(), 1u) << "a malformed line is carried out by nobody";
}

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
        EXPECT_EQ(seats[i].teamNames[static_cast<std::size_t>(seats[i].column)], seats[i].name);
    }
    EXPECT_NE(seats[0].seed, seats[1].seed);
    spec.start = sim::FishingStart::Selling;
    EXPECT_EQ(sim::fishingSeats(spec)[3].map, 1);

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
    sim::FakeGameHost host{platform};
    FakeDrawPanel gamePanel;
    FakeDrawPanel programPanel;
    AutomationState state;
    MessageMasks masks = buildMessageMasks(programPanel);
    std::vector<sim::FishingSeat> seats;
    std::vector<WindowHandle> handles;
    std::vector<sim::FishingWindow> windows;
    std::vector<std::string> journal;
    sim::ControlChannel channel;
    bool quit = false;

    void build(sim::FishingStart start) {
        sim::FishingSceneSpec spec;
        spec.teams = {3, 2};
        spec.start = start;
        seats = sim::fishingSeats(spec);
        state.cursorSignature.set({152, 240, 224, 176, 156, 88});
        for (const sim::FishingSeat& s : seats) {
            const WindowHandle w = host.addGame(Point{640 * (s.window % 3), 490 * (s.window / 3)}, "s", s.name,
                                                std::to_string(s.window + 1));
            handles.push_back(w);
            windows.push_back(sim::addFishingLayers(host.game(w), gamePanel, s, start, [this, s](const std::string& l) {
                journal.push_back(std::to_string(s.window) + " " + l);
            }));
            test::addDrivenWindow(state, w, platform.dcOf(w));
        }
        sim::plugFishingCommands(
            channel, seats, [this](int w) { return &windows.at(static_cast<std::size_t>(w)); },
            [this] { quit = true; });
        platform.advance(20);
    }

    std::unique_ptr<test::HarnessWorker> worker(int window) {
        auto w = std::make_unique<test::HarnessWorker>(WorkerContext{platform, state, masks, programPanel});
        w->gameWindow = handles[static_cast<std::size_t>(window)];
        w->gameDc = platform.dcOf(w->gameWindow);
        w->workerIndex = window + 1;
        return w;
    }

    bool journalHas(int window, const std::string& text) const {
        const std::string prefix = std::to_string(window) + " ";
        for (const std::string& l : journal)
            if (l.rfind(prefix, 0) == 0 && l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST(FishingScene, TheProgramFindsEachWindowsPanelAndOwnColumn) {
    Scene f;
    f.build(sim::FishingStart::Panel);
    for (const sim::FishingSeat& s : f.seats) {
        SCOPED_TRACE(s.window);
        auto w = f.worker(s.window);
        ASSERT_EQ(w->syncTeam(), 1);
        EXPECT_EQ(w->columnX, sim::fishingColumnX(s.column));
        EXPECT_EQ(w->panelTop, sim::kFishingPanelTop);
        ASSERT_NE(f.windows[static_cast<std::size_t>(s.window)].game, nullptr);
        EXPECT_FALSE(f.windows[static_cast<std::size_t>(s.window)].game->roundOn());
    }
}

TEST(FishingScene, StartsWithoutThePanelShowNoPanelAndTakeNoEvents) {
    for (const sim::FishingStart start : {sim::FishingStart::Marks, sim::FishingStart::Selling}) {
        Scene f;
        f.build(start);
        auto w = f.worker(0);
        EXPECT_FALSE(findFishingPanel(f.platform, w->gameDc, w->viewTop, w->panelTop));
        EXPECT_EQ(f.windows[0].game, nullptr);
        EXPECT_EQ(f.channel.take("buyer 1 bear 3"), "control \"buyer 1 bear 3\": no fishing in that window");
        EXPECT_EQ(f.channel.take("regroup 1"), "control \"regroup 1\": no such team");
    }
}

// A buyer asked for during a round comes once the round is over (here the
// fish escapes, nobody answers); the program reads it in line 4, sells the
// ticked fish, and the spot the visit held is free again.
TEST(FishingScene, ABuyerComesBetweenRoundsAndIsAnsweredByTheProgram) {
    Scene f;
    f.build(sim::FishingStart::Panel);
    const int window = 4;  // team 2's second member, column 2
    auto w = f.worker(window);
    ASSERT_EQ(w->syncTeam(), 1);
    sim::FishingWindow& fw = f.windows[static_cast<std::size_t>(window)];
    ASSERT_EQ(w->castIfOwnSpotIdle(), 1);
    f.platform.advance(40);
    ASSERT_TRUE(fw.game->roundOn());
    EXPECT_EQ(f.channel.take("buyer 5 bear 3"), "control \"buyer 5 bear 3\": buyer queued");
    EXPECT_EQ(f.channel.take("buyer 9 bear 3"), "control \"buyer 9 bear 3\": no such window");
    f.platform.advance(500);
    EXPECT_FALSE(fw.events->visitOn()) << "no visitor during a round";
    for (int k = 0; k < 100 && !fw.events->visitOn(); ++k) f.platform.advance(100);
    ASSERT_TRUE(fw.events->visitOn());
    EXPECT_EQ(fw.game->tally().missed, 1);
    EXPECT_TRUE(cellMasksEqual(w->captureLineCellMask(1, 4), f.masks.of(MessageChar::Meet)));
    EXPECT_EQ(w->castIfOwnSpotIdle(), 0) << "the own spot is held while the buyer waits";

    f.state.fishSelection[2] = 2;  // 河蟹 for the bear
    w->hoveredType = 5;
    EXPECT_EQ(w->handleSuddenNpc(4), 1);
    f.platform.advance(40);
    EXPECT_FALSE(fw.events->visitOn());
    EXPECT_TRUE(f.journalHas(window, "buyer bear fish 3 sold"));
    EXPECT_FALSE(f.journalHas(3, "buyer")) << "only the window asked for";
    EXPECT_FALSE(cellMasksEqual(w->captureLineCellMask(1, 4), f.masks.of(MessageChar::Meet)));
    EXPECT_EQ(w->castIfOwnSpotIdle(), 1);
    f.platform.advance(40);
    EXPECT_TRUE(fw.game->roundOn());
}

TEST(FishingScene, TheRegroupCallShowsInTheTeamsWindowsOnly) {
    Scene f;
    f.build(sim::FishingStart::Panel);
    EXPECT_EQ(f.channel.take("regroup 1"), "control \"regroup 1\": regroup queued in 3 window(s)");
    EXPECT_EQ(f.channel.take("regroup 3"), "control \"regroup 3\": no such team");
    f.platform.advance(40);
    const ColorRef red = sim::bgr(0, 0, 248);
    for (const sim::FishingSeat& s : f.seats) {
        SCOPED_TRACE(s.window);
        const DeviceContext dc = f.platform.dcOf(f.handles[static_cast<std::size_t>(s.window)]);
        const int x = sim::fishingColumnX(s.column);
        const bool marked = f.platform.getPixel(dc, x + 3, sim::kFishingViewTop + 391) == red &&
                            f.platform.getPixel(dc, x + 14, sim::kFishingViewTop + 391) == red;
        EXPECT_EQ(marked, s.team == 0);
    }
    EXPECT_EQ(f.channel.take("quit"), "control \"quit\": quitting");
    EXPECT_TRUE(f.quit);
}

}  // namespace
}  // namespace fr
