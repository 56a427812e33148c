// A whole team against the simulated game, from the map to fishing: a leader
// and two members, each window's worker running the program's own fishing
// loop on the shared fake clock. The team's windows start without the fishing
// panel (the team bar showing); the leader hands in its bag item, walks to the
// route NPC and talks to it, the members answer its dialog, the leader walks
// back and opens the team's fishing with its new item, and every window
// fishes in its own column. Also the leader leaving its team, a regroup
// called in the middle of the fishing (with a member that never reports, and
// beside a second team that must go on fishing), a member's dialogs while it
// waits, the leader's preparation by itself (stopped by the team-wait alarm,
// or skipping the NPC for an item that stays), and every wait of the team
// timed from the journal line it follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_state.h"
#include "automation/fishing_worker.h"
#include "automation/item_bag.h"
#include "automation/message_lines.h"
#include "automation/run.h"
#include "automation/workers.h"
#include "game/bitmap_search.h"
#include "game/screen_reading.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/fake/fake_platform.h"
#include "sim/fake_game_host.h"
#include "sim/sim_texts.h"
#include "sim/team_model.h"
#include "sim/team_world.h"
#include "tests/support/box_over_window.h"
#include "tests/support/gbk.h"

namespace fr {
namespace {

constexpr int kTop = 22;  // the team view's and the fishing panel's top in every window
// A team's preparation takes about 20 s of game time; well under the minute
// the leader waits for a member that does not report, so a report that never
// came shows as a preparation too slow.
constexpr std::uint32_t kPreparationMs = 50000;

// A line of a session's journal and the fake time it was written at.
struct Timed {
    std::uint32_t at;
    std::string what;
};

// An input as the journal shows it: "move (x,y)", "left down", "Alt up", ...
std::string describe(const sim::JournalEntry& e) {
    if (e.kind == sim::JournalEntry::Kind::Key) {
        const std::string key = e.virtualKey == 0x12   ? "Alt"
                                : e.virtualKey == 0x45 ? "E"
                                : e.virtualKey == 0x78 ? "F9"
                                : e.virtualKey == 0x09 ? "Tab"
                                                       : "key " + std::to_string(e.virtualKey);
        return key + (e.up ? " up" : " down");
    }
    switch (e.message) {
        case 0x200:
            return "move (" + std::to_string(e.lParam & 0xFFFF) + "," + std::to_string(e.lParam >> 16) + ")";
        case 0x201:
            return "left down";
        case 0x202:
            return "left up";
        case 0x204:
            return "right down";
        case 0x205:
            return "right up";
        default:
            return "message " + std::to_string(e.message);
    }
}

struct TeamSession {
    struct Window {
        WindowHandle window = 0;
        std::string name;  // GBK
        std::unique_ptr<FakeDrawPanel> gamePanel;
        sim::TeamWindow layers;
    };

    explicit TeamSession(int fishingMap, int routePair = 1) : map(fishingMap), pair(routePair), model(fishingMap) {
        state.cursorSignature.set({152, 240, 224, 176, 156, 88});
    }
    ~TeamSession() { stop(); }

    // One team, leader first, side by side three to a row, with names of
    // its own; the first team is `model`'s, each later one has a model of its
    // own, which is given.
    sim::TeamModel& addTeam(int members) {
        sim::TeamModel& team =
            windows.empty() ? model : *otherTeams.emplace_back(std::make_unique<sim::TeamModel>(map));
        std::vector<std::string> names;
        for (int k = 0; k <= members; ++k)
            names.push_back(sim_texts::kDefaultNames[(windows.size() + static_cast<std::size_t>(k)) %
                                                     sim_texts::kDefaultNameCount]);
        for (std::size_t k = 0; k < names.size(); ++k) {
            Window w;
            w.name = names[k];
            const int slot = static_cast<int>(windows.size());
            w.window = host.addGame(Point{640 * (slot % 3), 490 * (slot / 3)}, "s", names[k], std::to_string(slot + 1));
            w.gamePanel = std::make_unique<FakeDrawPanel>();
            sim::TeamWindowOptions o;
            o.map = map;
            o.names = names;
            o.column = static_cast<int>(k);
            o.panel = w.gamePanel.get();
            o.viewTop = kTop;
            o.panelTop = kTop;
            o.routePair = pair;
            o.seed = static_cast<std::uint32_t>(slot * 7919 + 17);
            o.label = "w" + std::to_string(slot + 1);
            o.sink = [this](const std::string& e) { note(e); };
            w.layers = sim::addTeamWindowLayers(host.game(w.window), team, o);
            // Entered on the run's lists as the start enters a driven window.
            platform.enableWindow(w.window, false);
            const DeviceContext dc = platform.getWindowDc(w.window);
            state.gameWindowList.appendWith([&](auto& e) { e.store(w.window); });
            state.workerThreadList.appendWith([](auto& e) { e.store(kWorkerRunning); });
            state.windowDcList.appendWith([&](auto& e) { e.store(dc); });
            state.cursorBusyFlags.appendWith([](auto& e) { e.store(0); });
            state.actionDoneCounters.appendWith([](auto& e) { e.store(0); });
            state.actionOrders.appendWith([](auto& e) {
                e.nextTicket.store(0);
                e.serving.store(0);
                e.round.store(0);
            });
            const std::string title = platform.windowTitle(w.window);
            state.teamTitleList.appendWith([&](std::string& e) { e = title; });
            state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
            windows.push_back(std::move(w));
        }
        state.teamTitleList.appendWith([](std::string& e) { e.clear(); });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
        return team;
    }

    // Every window's worker: the program's fishing loop, then the release of
    // a worker that ended by itself.
    void start() {
        platform.sleep(20);  // one frame shows the layers
        state.run = std::make_unique<AutomationRun>(platform);
        ended = std::vector<std::atomic<bool>>(windows.size() + 1);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            workers.push_back(std::make_unique<FishingWorker>(WorkerContext{platform, state, masks, programPanel}));
            FishingWorker* worker = workers.back().get();
            const auto index = static_cast<std::int32_t>(i + 1);
            state.run->startWorker(index, [this, worker, index] {
                worker->runFishingLoop(index, map);
                finishWorkerOnItsOwn(platform, state, index, nullptr);
                ended[static_cast<std::size_t>(index)] = true;
            });
        }
    }

    // Lets the fake clock run until done() holds or limitMs have passed,
    // looking every stepMs.
    bool runUntil(const std::function<bool()>& done, std::uint32_t limitMs, int stepMs = 200) {
        const std::uint32_t end = platform.tickCount() + limitMs;
        while (!done()) {
            if (static_cast<std::int32_t>(platform.tickCount() - end) >= 0) return false;
            platform.sleep(stepMs);
        }
        return true;
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string> lines = journal();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    void stop() { stopWorkerThreads(platform, state); }

    bool everyWindowCaught(int rounds, const std::vector<sim::FishingTally>& since = {}) const {
        for (std::size_t k = 0; k < windows.size(); ++k) {
            const int before = since.empty() ? 0 : since[k].caught;
            if (windows[k].layers.game->tally().caught - before < rounds) return false;
        }
        return true;
    }
    std::vector<sim::FishingTally> tallies() const {
        std::vector<sim::FishingTally> out;
        for (const Window& w : windows) out.push_back(w.layers.game->tally());
        return out;
    }
    std::vector<std::string> journal() const {
        std::lock_guard<std::mutex> hold(journalMutex);
        std::vector<std::string> lines;
        for (const Timed& t : journalLines) lines.push_back(t.what);
        return lines;
    }
    // A line in the journal, at the fake time now.
    void note(const std::string& line) {
        const std::uint32_t now = platform.tickCount();
        std::lock_guard<std::mutex> hold(journalMutex);
        journalLines.push_back(Timed{now, line});
    }
    // The journal with every input to the windows, as "w<k> input: <what>",
    // in the order of time; an input comes before the events it caused.
    std::vector<Timed> timeline() {
        std::vector<Timed> all;
        for (std::size_t k = 0; k < windows.size(); ++k) {
            const std::string label = "w" + std::to_string(k + 1) + " input: ";
            for (const sim::JournalEntry& e : host.game(windows[k].window).journal())
                all.push_back(Timed{e.time, label + describe(e)});
        }
        {
            std::lock_guard<std::mutex> hold(journalMutex);
            all.insert(all.end(), journalLines.begin(), journalLines.end());
        }
        std::stable_sort(all.begin(), all.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
        return all;
    }
    int countOf(const std::string& event) const {
        int n = 0;
        for (const std::string& line : journal()) n += line == event ? 1 : 0;
        return n;
    }

    // A worker for window k (0: the first) at its place in the teams, as its
    // first step leaves it; run it with start(k, ...).
    FishingWorker& workerFor(std::size_t k, std::int32_t columnX, std::int32_t firstStepDone) {
        if (!state.run) state.run = std::make_unique<AutomationRun>(platform);
        workers.push_back(std::make_unique<FishingWorker>(WorkerContext{platform, state, masks, programPanel}));
        FishingWorker& w = *workers.back();
        w.workerIndex = static_cast<std::int32_t>(k + 1);
        w.gameWindow = windows[k].window;
        w.gameDc = state.windowDcList.at(k + 1).load();
        const std::string title = platform.windowTitle(w.gameWindow);
        for (std::size_t i = 1; i <= state.teamTitleList.size(); ++i) {
            if (state.teamTitleList.at(i).empty()) continue;
            if (i == 1 || state.teamTitleList.at(i - 1).empty()) w.leaderIndex = static_cast<std::int32_t>(i);
            if (state.teamTitleList.at(i) == title) {
                w.teamIndex = static_cast<std::int32_t>(i);
                break;
            }
        }
        w.columnX = columnX;
        w.firstStepDone = firstStepDone;
        w.viewTop = kTop;
        w.panelTop = kTop;
        w.fishingMapId = static_cast<std::uint8_t>(map);
        return w;
    }
    void start(std::size_t k, std::function<void()> body) {
        state.run->startWorker(static_cast<std::int32_t>(k + 1), std::move(body));
    }

    const int map;
    const int pair;
    FakePlatform platform{Size{1920, 1080}};
    // The teams' models outlive the clients, whose layers report to them.
    sim::TeamModel model;
    std::vector<std::unique_ptr<sim::TeamModel>> otherTeams;
    sim::FakeGameHost host{platform};
    AutomationState state;
    FakeDrawPanel programPanel;
    MessageMasks masks = buildMessageMasks(programPanel);
    std::vector<Window> windows;
    std::vector<std::unique_ptr<FishingWorker>> workers;
    std::vector<std::atomic<bool>> ended;  // by worker index: ended by itself and released its window
    mutable std::mutex journalMutex;
    std::vector<Timed> journalLines;  // guarded by journalMutex
};

// Each event found after the one before it; gives the first that is missing.
std::string missingInOrder(const std::vector<std::string>& journal, const std::vector<std::string>& events) {
    std::size_t at = 0;
    for (const std::string& e : events) {
        while (at < journal.size() && journal[at].find(e) != 0) ++at;
        if (at == journal.size()) return e;
        ++at;
    }
    return "";
}

// What follows the events found one after another; nothing when one is missing.
std::vector<std::string> after(const std::vector<std::string>& journal, const std::vector<std::string>& events) {
    auto at = journal.begin();
    for (const std::string& e : events) {
        at = std::find_if(at, journal.end(), [&](const std::string& line) { return line.find(e) == 0; });
        if (at == journal.end()) return {};
        ++at;
    }
    return std::vector<std::string>(at, journal.end());
}

// Runs the leader's preparation by itself on a worker of a run, its members'
// windows standing by without workers of their own. Gives its result, or
// nothing when it had not returned within limitMs.
std::optional<std::int32_t> prepareLeaderAlone(TeamSession& s, std::int32_t firstStepDone, std::uint32_t limitMs) {
    s.platform.sleep(20);
    s.state.run = std::make_unique<AutomationRun>(s.platform);
    s.workers.push_back(std::make_unique<FishingWorker>(WorkerContext{s.platform, s.state, s.masks, s.programPanel}));
    FishingWorker* leader = s.workers.back().get();
    leader->gameWindow = s.windows[0].window;
    leader->gameDc = s.state.windowDcList.at(1).load();
    leader->workerIndex = 1;
    leader->teamIndex = 1;
    leader->columnX = 12;
    leader->firstStepDone = firstStepDone;
    leader->fishingMapId = static_cast<std::uint8_t>(s.map);
    auto result = std::make_shared<std::atomic<std::int32_t>>(-1);
    s.state.run->startWorker(1,
                             [leader, result] { result->store(leader->leaderPrepareFishing(leader->fishingMapId)); });
    if (!s.runUntil([&] { return result->load() != -1; }, limitMs)) return std::nullopt;
    return result->load();
}

// Whether a map point lies in a range of map coordinates, both ends included.
bool inRange(Point at, int left, int right, int bottom, int top) {
    return at.x >= left && at.x <= right && at.y >= bottom && at.y <= top;
}

void expectFlagsClear(const AutomationState& state) {
    for (std::size_t i = 1; i <= state.teamReadyFlags.size(); ++i)
        EXPECT_EQ(state.teamReadyFlags.at(i).load(), 0) << "flag " << i;
}

// The team's rules by themselves, before a program meets them: only the
// leader's new item used on the fishing spot opens the team's fishing, and
// only once every member has handed its old item in.
TEST(TeamModel, TheLeadersNewItemOnTheSpotOpensFishingOnceEveryMemberHasHandedIn) {
    struct Case {
        const char* name;
        int map;
        Point leaderAt;
        bool secondMemberHandsIn;
        bool opens;
    } cases[] = {
        {"all done", 9, {210, 65}, true, true},
        {"on the other map's spot", 5, {64, 87}, true, true},
        {"beside the spot", 9, {190, 64}, true, false},
        {"a member has not reported", 9, {210, 65}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::TeamModel team(c.map);
        std::vector<std::unique_ptr<sim::TeamLayer>> windows;
        for (int k = 0; k < 3; ++k) windows.push_back(team.addWindow({}));
        EXPECT_TRUE(team.itemUsed(0, c.leaderAt)) << "the old item is handed in";
        EXPECT_TRUE(team.itemUsed(1, c.leaderAt));
        if (c.secondMemberHandsIn) {
            EXPECT_TRUE(team.itemUsed(2, c.leaderAt));
        }
        team.routeDialogAnswered(0);
        team.routeDialogAnswered(1);
        EXPECT_FALSE(team.itemUsed(1, c.leaderAt)) << "a member's new item stays and opens nothing";
        EXPECT_FALSE(team.fishing());
        EXPECT_FALSE(team.itemUsed(0, c.leaderAt)) << "the new item stays";
        EXPECT_EQ(team.fishing(), c.opens);
        EXPECT_EQ(team.openings(), c.opens ? 1 : 0);
    }
}

// The team's changes reach a window's own layers on its frames: the route
// NPC's dialog in a member's window, the new item in its bag, the notice that
// goes by itself, the fishing screens shown and hidden (a result dialog with
// them).
TEST(TeamModel, AWindowMakesTheTeamsChangesOnItsOwnFrames) {
    sim::TeamModel team(9);
    sim::OptionDialogLayer dialogs;
    sim::ItemBagLayer bag;
    sim::MessageBoxLayer boxes;
    sim::FishingPanelLayer fishingPanel(22);
    sim::TeamModel::WindowParts parts;
    parts.dialogs = &dialogs;
    parts.bag = &bag;
    parts.panel = &fishingPanel;
    parts.bagRow = 3;
    parts.boxes = &boxes;
    parts.routePair = 2;
    auto leader = team.addWindow({});
    auto member = team.addWindow(parts);
    sim::ClientState frame;
    frame.now = 1000;
    const auto step = [&](std::uint32_t ms) {
        frame.now += ms;
        leader->step(frame);
        member->step(frame);
    };

    team.regroupChosen(1);
    step(10);
    EXPECT_EQ(team.regroups(), 0) << "only the leader regroups";
    EXPECT_TRUE(team.itemUsed(1, {0, 0}));
    step(10);
    EXPECT_EQ(boxes.places(), std::vector<int>{0}) << "the use is answered";
    step(990);
    EXPECT_EQ(boxes.places(), std::vector<int>{0});
    step(10);
    EXPECT_TRUE(boxes.places().empty()) << "the notice went by itself";

    EXPECT_FALSE(dialogs.shown());
    team.routeDialogAnswered(0);
    step(10);
    EXPECT_TRUE(dialogs.shown()) << "the NPC's dialog opens in the member's window";
    team.routeDialogAnswered(1);
    step(10);
    EXPECT_EQ(bag.itemCount(), 1);
    EXPECT_FALSE(member->fishingShown());
    EXPECT_FALSE(team.itemUsed(0, {210, 65}));
    step(10);
    EXPECT_TRUE(member->fishingShown());
    EXPECT_TRUE(leader->fishingShown());
    fishingPanel.showResultDialog(true);  // a round caught its fish
    team.regroupChosen(0);
    step(10);
    EXPECT_FALSE(member->fishingShown());
    EXPECT_FALSE(fishingPanel.resultDialogShown()) << "the result dialog went with the fishing screens";
    EXPECT_EQ(team.regroups(), 1);

    // A team that fishes from the start: its items are the fishing's own.
    sim::TeamModel fishing(5);
    auto first = fishing.addWindow({});
    auto second = fishing.addWindow({});
    fishing.openFishing();
    first->step(frame);
    EXPECT_TRUE(first->fishingShown());
    EXPECT_FALSE(fishing.itemUsed(1, {0, 0})) << "kept: nothing to hand in while fishing";
}

TEST(TeamSession, ATeamGoesFromTheMapToFishingInItsOwnColumnsOnBothFishingMaps) {
    struct Case {
        int map;
        int pair;
    } cases[] = {{9, 1}, {5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        TeamSession s(c.map, c.pair);
        s.addTeam(2);
        s.platform.sleep(20);
        // What the start checks in every window: no fishing panel, the team's marks.
        for (const TeamSession::Window& w : s.windows) {
            const DeviceContext dc = s.platform.dcOf(w.window);
            std::int32_t viewTop = 0;
            std::int32_t panelTop = 0;
            EXPECT_FALSE(findFishingPanel(s.platform, dc, viewTop, panelTop));
            EXPECT_TRUE(signatureMatches(s.platform, dc, kTeamMarkSignature));
            EXPECT_EQ(isRegroupMarkerShown(s.platform, dc), 0);
        }
        s.start();
        ASSERT_TRUE(s.runUntil([&] { return s.model.openings() == 1; }, kPreparationMs)) << "not opened";
        // A few rounds in every window: each worker found its own column, or
        // it would read another's messages and miss its own rounds.
        ASSERT_TRUE(s.runUntil([&] { return s.everyWindowCaught(2); }, 240000)) << "not fishing";

        s.stop();

        EXPECT_EQ(s.model.openings(), 1);
        EXPECT_EQ(s.model.regroups(), 0);
        for (const sim::FishingTally& t : s.tallies()) EXPECT_EQ(t.missed, 0);
        EXPECT_TRUE(s.platform.messageBoxes().empty()) << s.platform.messageBoxes()[0].text;
        expectFlagsClear(s.state);

        const std::vector<std::string> journal = s.journal();
        const std::string talk = "w1 npc: talk: pair " + std::to_string(c.pair);
        // The leader: its item handed in, the walk by the overlay, F9 and the
        // talk, then (once its members have answered) the walk back and the
        // new item used on the fishing spot.
        EXPECT_EQ(missingInOrder(journal, {"w1 bag: opened at", "w1 team: item handed in", "w1 bag: closed",
                                           "w1 overlay: click map point", "w1 walk: stopped at", "w1 npc: F9", talk,
                                           "w1 team: talked to the route NPC", "w1 overlay: click map point",
                                           "w1 walk: stopped at", "w1 team: item used on the fishing spot",
                                           "w1 team: fishing shown"}),
                  "");
        for (const char* member : {"w2", "w3"}) {
            const std::string m = member;
            SCOPED_TRACE(m);
            // Each member: its item handed in (its report), the route NPC's
            // dialog answered with the new item, the panel, the item again.
            EXPECT_EQ(missingInOrder(journal, {m + " team: item handed in", "w1 team: talked to the route NPC",
                                               m + " team: route dialog opened", m + " dialog: option 1",
                                               m + " team: route dialog answered, new item",
                                               "w1 team: item used on the fishing spot", m + " team: fishing shown",
                                               m + " team: item used, kept", m + " bag: closed", m + " panel: cast"}),
                      "");
        }
    }
}

TEST(TeamSession, MembersWhoseLeaderLeftStopWithTheirMessageAndGiveTheirWindowsBack) {
    enum class Close { Answered, ByTheStop };
    for (Close close : {Close::Answered, Close::ByTheStop}) {
        SCOPED_TRACE(close == Close::Answered ? "answered" : "by the stop");
        TeamSession s(9);
        s.addTeam(2);
        s.start();
        // Both members have reported and watch their windows.
        ASSERT_TRUE(s.runUntil([&] { return s.model.handedIn() == 2; }, 30000));
        s.platform.sleep(1000);
        s.model.leaderLeaves();
        ASSERT_TRUE(s.runUntil([&] { return s.platform.messageBoxes().size() >= 2; }, 10000));
        std::vector<std::string> texts;
        for (const FakeMessageBox& box : s.platform.messageBoxes()) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, testing::gbk("信息："));
        }
        for (int k : {1, 2}) {
            const std::string want = testing::gbk("队长已脱离队伍，【") + s.windows[static_cast<std::size_t>(k)].name +
                                     testing::gbk("】窗口已停止钓鱼。");
            EXPECT_EQ(std::count(texts.begin(), texts.end(), want), 1) << k;
            // Over its own window, tiled beside the others that fish on.
            for (const FakeMessageBox& box : s.platform.messageBoxes()) {
                if (box.text != want) continue;
                EXPECT_TRUE(test::cameUpOver(box, s.windows[static_cast<std::size_t>(k)].window));
            }
        }
        EXPECT_FALSE(s.ended[2] || s.ended[3]) << "the workers wait for their boxes";

        if (close == Close::Answered) {
            s.platform.answerMessageBoxes();
            ASSERT_TRUE(s.runUntil([&] { return s.ended[2] && s.ended[3]; }, 10000));
            for (std::size_t i : {2u, 3u}) {
                EXPECT_EQ(s.state.gameWindowList.at(i).load(), 0u) << i;
                EXPECT_EQ(s.state.windowDcList.at(i).load(), 0u) << i;
                EXPECT_TRUE(s.platform.isWindowEnabled(s.windows[i - 1].window)) << i;
            }
            EXPECT_NE(s.state.gameWindowList.at(1).load(), 0u) << "the leader goes on";
            EXPECT_EQ(s.platform.openDcCount(), 1);
        }
        s.stop();
        EXPECT_EQ(s.platform.openDcCount(), 0);
        for (const FakeMessageBox& box : s.platform.messageBoxes()) EXPECT_FALSE(box.open);
        if (close == Close::ByTheStop) {
            EXPECT_FALSE(s.ended[2] || s.ended[3]) << "the stop ended them, not themselves";
        }
    }
}

TEST(TeamSession, ARegroupCalledWhileFishingBringsTheTeamBackWithoutAStaleCall) {
    TeamSession s(5, 2);
    s.addTeam(2);
    s.start();
    ASSERT_TRUE(s.runUntil([&] { return s.everyWindowCaught(1); }, 240000)) << "not fishing";
    // The game calls the team together in every window while it fishes.
    s.model.callTeam();
    ASSERT_TRUE(s.runUntil([&] { return s.model.openings() == 2; }, kPreparationMs)) << "not reopened";
    const std::vector<sim::FishingTally> reopened = s.tallies();
    ASSERT_TRUE(s.runUntil([&] { return s.everyWindowCaught(3, reopened); }, 240000)) << "not fishing again";
    s.stop();

    // One regroup: a call left standing would have sent the members back to
    // their bags after the reopening.
    EXPECT_EQ(s.model.regroups(), 1);
    EXPECT_EQ(s.model.openings(), 2);
    expectFlagsClear(s.state);
    for (const char* w : {"w1", "w2", "w3"}) EXPECT_EQ(s.countOf(std::string(w) + " team: item handed in"), 2) << w;
    const std::vector<sim::FishingTally> now = s.tallies();
    for (std::size_t k = 0; k < now.size(); ++k) EXPECT_EQ(now[k].missed, reopened[k].missed) << k;
    EXPECT_TRUE(s.platform.messageBoxes().empty());
    EXPECT_EQ(missingInOrder(s.journal(), {"w1 team: the team called together", "w1 team: team menu opened",
                                           "w1 team: regroup chosen", "w2 team: fishing closed by the leader's call",
                                           "w3 team: fishing closed by the leader's call", "w2 team: item handed in",
                                           "w1 npc: talk: pair 2", "w2 dialog: option 1",
                                           "w1 team: item used on the fishing spot", "w3 team: fishing shown"}),
              "");
}

// A member that never reports, with the box ticked: the leader sounds the
// alarm where it waits, at the route NPC, and gives up its preparation there.
TEST(TeamSession, ATeamWaitAlarmLeavesTheLeaderAtTheNpcWithoutAWalkBack) {
    TeamSession s(9);
    s.addTeam(2);
    s.state.settings.stopOnTrouble.store(true);
    s.state.teamReadyFlags.at(1).store(1);  // the leader's call for the regroup
    const std::uint32_t begun = s.platform.tickCount();

    EXPECT_EQ(prepareLeaderAlone(s, 1, 120000), std::optional<std::int32_t>(0));

    ASSERT_EQ(s.platform.soundLoops().size(), 1u);
    const auto beeps = s.platform.beeps();
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].frequency, 555);
    EXPECT_EQ(beeps[0].durationMs, 200);
    EXPECT_GT(beeps[0].at - begun, 60000u) << "a minute's wait first";
    const std::vector<std::string> journal = s.journal();
    EXPECT_EQ(missingInOrder(journal, {"w1 team: item handed in", "w1 bag: closed", "w1 npc: F9",
                                       "w1 npc: talk: pair 1", "w1 team: talked to the route NPC"}),
              "");
    const auto talked = std::find(journal.begin(), journal.end(), "w1 team: talked to the route NPC, new item");
    ASSERT_NE(talked, journal.end());
    EXPECT_EQ(
        std::count_if(talked, journal.end(), [](const std::string& line) { return line.rfind("w1 overlay:", 0) == 0; }),
        0)
        << "no walk back";
    const Point at = s.windows[0].layers.walker->position();
    EXPECT_TRUE(inRange(at, 188, 192, 60, 68)) << at.x << "," << at.y << ": still where it talked";
    EXPECT_EQ(s.state.teamReadyFlags.at(1).load(), 1) << "the leader's call stays up";
    EXPECT_FALSE(s.windows[0].layers.bag->shown());
}

// The leader's item still shows 800 ms after its first use (it holds its
// new item already): no talk and no wait, but the walk back, the flags
// cleared and the item used on the fishing spot.
TEST(TeamSession, ALeadersItemStillShownAfterItsUseSkipsTheNpcAndTheWaitButNotTheWalkBack) {
    TeamSession s(9);
    s.addTeam(2);
    s.model.routeDialogAnswered(0);  // talked before: the new item is in the leader's bag
    s.model.itemUsed(1, Point{0, 0});
    s.model.itemUsed(2, Point{0, 0});
    for (std::size_t i = 1; i <= 2; ++i) s.state.teamReadyFlags.at(i).store(1);  // the call, one report
    s.state.settings.stopOnTrouble.store(true);             // a wait for the silent member would sound the alarm
    s.windows[0].layers.walker->setTarget(Point{205, 66});  // a few steps off the fishing spot
    ASSERT_TRUE(s.runUntil([&] { return s.windows[0].layers.walker->position() == Point{205, 66}; }, 5000));

    EXPECT_EQ(prepareLeaderAlone(s, 0, 50000), std::optional<std::int32_t>(1));
    EXPECT_EQ(s.workers.back()->columnX, 12);

    EXPECT_TRUE(s.platform.soundLoops().empty());
    expectFlagsClear(s.state);
    const std::vector<std::string> journal = s.journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line) { return line.rfind("w1 npc:", 0) == 0; }),
              0)
        << "no F9, no talk";
    EXPECT_EQ(missingInOrder(journal, {"w1 team: item used, kept: not on the fishing spot", "w1 bag: closed",
                                       "w1 overlay: click map point", "w1 walk: stopped at",
                                       "w1 team: item used on the fishing spot", "w1 team: fishing shown"}),
              "");
    const Point at = s.windows[0].layers.walker->position();
    EXPECT_TRUE(inRange(at, 210, 211, 64, 67)) << at.x << "," << at.y << ": back on the fishing spot";
}

// The game ends the fishing when the time at the spot is up: each window's
// screens close once its round is over, and the team bar shows its marks at
// the right-hand place, with no call and no red line. Those marks alone bring
// the team back: every worker regroups, and the leader's preparation opens
// the fishing again.
TEST(TeamSession, FishingTheGameEndedIsOpenedAgainByTheMarksAtTheRightHandPlace) {
    TeamSession s(9);
    s.addTeam(2);
    s.start();
    ASSERT_TRUE(s.runUntil([&] { return s.everyWindowCaught(1); }, 240000)) << "not fishing";
    s.model.endFishing();
    ASSERT_TRUE(s.runUntil([&] { return s.model.openings() == 2; }, 90000)) << "not reopened";
    const std::vector<sim::FishingTally> reopened = s.tallies();
    ASSERT_TRUE(s.runUntil([&] { return s.everyWindowCaught(2, reopened); }, 240000)) << "not fishing again";
    s.stop();

    EXPECT_EQ(s.model.regroups(), 1);
    EXPECT_TRUE(s.platform.soundLoops().empty()) << "the marks were not taken for the reward box";
    EXPECT_TRUE(s.platform.messageBoxes().empty());
    expectFlagsClear(s.state);
    const std::vector<std::string> journal = s.journal();
    EXPECT_EQ(missingInOrder(journal, {"w1 team: fishing time up", "w1 team: fishing closed: time up",
                                       "w1 team: regroup chosen", "w1 npc: talk: pair 1",
                                       "w1 team: item used on the fishing spot", "w1 team: fishing shown"}),
              "");
    // Each member, whether the time's end or its leader's call closed its
    // screens: its item handed in, the route NPC's dialog answered, and once
    // the fishing shows its new item right-clicked three times in a row
    // before its bag is closed.
    for (const char* member : {"w2", "w3"}) {
        const std::string m = member;
        SCOPED_TRACE(m);
        const std::string kept = m + " team: item used, kept";
        EXPECT_EQ(missingInOrder(journal, {"w1 team: fishing time up", m + " team: item handed in",
                                           m + " team: route dialog answered, new item", m + " team: fishing shown",
                                           kept, kept, kept, m + " bag: closed"}),
                  "");
        const std::vector<std::string> reopenedTail =
            after(journal, {"w1 team: fishing time up", m + " team: fishing shown"});
        const auto closed = std::find(reopenedTail.begin(), reopenedTail.end(), m + " bag: closed");
        EXPECT_EQ(std::count(reopenedTail.begin(), closed, kept), 3) << "three right clicks, then the bag closed";
        EXPECT_EQ(s.countOf(m + " team: item handed in"), 2);
    }
}

// The first line so beginning at or after from, or the end.
std::vector<Timed>::const_iterator findFrom(const std::vector<Timed>& lines, std::vector<Timed>::const_iterator from,
                                            const std::string& prefix) {
    return std::find_if(from, lines.end(), [&](const Timed& t) { return t.what.rfind(prefix, 0) == 0; });
}

// The leader calls the regroup while its team fishes; the third window's
// bag never opens (its Alt+E goes unanswered), so that member never reports.
// The leader's wait begins 500 ms after its click on the menu's entry (and
// that click's own 120 ms) and polls every 100 ms: the first poll past
// 60,000 ms comes 60,100 ms into it. Ticked, the alarm sounds there and the
// leader's worker ends and gives its window back; unticked, the leader gives
// that member up and goes on to its preparation (its bag 100 ms later).
TEST(TeamSession, ALeaderWhoseMemberNeverReportsSoundsTheAlarmOrGoesOnAsTheBoxSays) {
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        TeamSession s(9);
        s.addTeam(2);
        s.model.openFishing();
        s.state.settings.stopOnTrouble.store(ticked);
        s.start();
        ASSERT_TRUE(s.runUntil([&] { return s.everyWindowCaught(1); }, 240000)) << "not fishing";
        s.windows[2].layers.bag->ignoreChords(-1);
        s.model.callTeam();
        ASSERT_TRUE(s.runUntil([&] { return ticked ? s.ended[1].load() : s.logged("w1 npc: F9"); }, 120000));
        const auto beeps = s.platform.beeps();  // not the stop's
        s.stop();

        const std::vector<Timed> lines = s.timeline();
        const auto chosen = findFrom(lines, lines.begin(), "w1 team: regroup chosen");
        ASSERT_NE(chosen, lines.end());
        const auto released = findFrom(lines, chosen, "w1 input: left up");
        ASSERT_NE(released, lines.end());
        const std::uint32_t waitBegun = released->at + 120 + 500;
        EXPECT_EQ(missingInOrder(s.journal(), {"w1 team: regroup chosen", "w2 team: item handed in"}), "");
        EXPECT_FALSE(s.logged("w3 team: item handed in")) << "the third member never got to its item";
        EXPECT_EQ(s.state.teamReadyFlags.at(2).load(), 0) << "the second member's report taken";
        EXPECT_FALSE(s.ended[2] || s.ended[3]) << "the members' workers go on";
        if (ticked) {
            ASSERT_EQ(s.platform.soundLoops().size(), 1u);
            EXPECT_EQ(s.platform.soundLoops()[0].at, waitBegun + 60100);
            ASSERT_EQ(beeps.size(), 1u);
            EXPECT_EQ(beeps[0].frequency, 555);
            EXPECT_EQ(beeps[0].durationMs, 200);
            EXPECT_EQ(beeps[0].at, waitBegun + 60100);
            EXPECT_EQ(s.state.gameWindowList.at(1).load(), 0u) << "the leader's worker gave its window back";
            EXPECT_TRUE(s.platform.isWindowEnabled(s.windows[0].window));
            EXPECT_EQ(s.state.teamReadyFlags.at(1).load(), 1) << "the leader's call stays up";
            EXPECT_FALSE(s.logged("w1 bag: opened at (128,16)")) << "no preparation";
        } else {
            EXPECT_TRUE(s.platform.soundLoops().empty());
            EXPECT_TRUE(beeps.empty());
            EXPECT_FALSE(s.ended[1]);
            EXPECT_FALSE(s.platform.isWindowEnabled(s.windows[0].window));
            const auto move = findFrom(lines, released + 1, "w1 input: move");
            ASSERT_NE(move, lines.end());
            EXPECT_EQ(move->at, waitBegun + 60100 + 100) << "the preparation's bag";
            EXPECT_EQ(missingInOrder(s.journal(), {"w1 team: regroup chosen", "w1 bag: opened at (128,16)",
                                                   "w1 team: item handed in", "w1 npc: F9"}),
                      "");
        }
    }
}

// Two teams one after the other in the lists, each fishing: the game calls
// one of them together. That team regroups and fishes again; the other,
// whose members watch their own leader's flag, goes on fishing untouched.
TEST(TeamSession, ARegroupInOneTeamLeavesTheOtherTeamFishing) {
    for (const std::size_t called : {0u, 1u}) {
        SCOPED_TRACE(called);
        TeamSession s(9);
        sim::TeamModel* teams[] = {&s.addTeam(2), &s.addTeam(2)};
        for (sim::TeamModel* t : teams) t->openFishing();
        s.start();
        ASSERT_TRUE(s.runUntil([&] { return s.everyWindowCaught(1); }, 240000)) << "not fishing";
        sim::TeamModel& team = *teams[called];
        sim::TeamModel& other = *teams[1 - called];
        const std::size_t firstOther = called == 0 ? 3 : 0;  // the other team's windows: three from there
        const std::size_t firstCalled = 3 - firstOther;
        const std::vector<sim::FishingTally> atCall = s.tallies();
        team.callTeam();
        ASSERT_TRUE(s.runUntil([&] { return team.openings() == 2; }, kPreparationMs)) << "not reopened";
        const std::vector<sim::FishingTally> reopened = s.tallies();
        for (std::size_t k = firstOther; k < firstOther + 3; ++k)
            EXPECT_GT(reopened[k].caught, atCall[k].caught) << k << " fished on meanwhile";
        // The called team fishes again, each window in its own column.
        ASSERT_TRUE(s.runUntil(
            [&] {
                const std::vector<sim::FishingTally> now = s.tallies();
                for (std::size_t k = firstCalled; k < firstCalled + 3; ++k)
                    if (now[k].caught == reopened[k].caught) return false;
                return true;
            },
            240000))
            << "not fishing again";
        s.stop();

        EXPECT_EQ(team.regroups(), 1);
        EXPECT_EQ(other.regroups(), 0);
        EXPECT_EQ(other.openings(), 1);
        EXPECT_TRUE(s.platform.messageBoxes().empty());
        expectFlagsClear(s.state);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string calledWindow = "w" + std::to_string(firstCalled + k + 1);
            const std::string otherWindow = "w" + std::to_string(firstOther + k + 1);
            EXPECT_TRUE(s.logged(calledWindow + " team: item handed in")) << calledWindow;
            EXPECT_FALSE(s.logged(otherWindow + " team: item handed in")) << otherWindow << " regrouped";
            EXPECT_FALSE(s.logged(otherWindow + " team: fishing hidden")) << otherWindow;
        }
        // The rounds the call cut off run out behind the closed screens;
        // none after the reopening, and none in the other team.
        const std::vector<sim::FishingTally> now = s.tallies();
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(now[firstCalled + k].missed, reopened[firstCalled + k].missed) << firstCalled + k;
            EXPECT_EQ(now[firstOther + k].missed, 0) << firstOther + k;
        }
    }
}

// A member waiting for its leader is shown a dialog that is not the route
// NPC's: it takes the dialog's first option and watches on, without a report.
// After the route NPC's dialog, any dialog that shows before the fishing is
// clicked away at (300, 300) with a locked click, and the member goes on to
// its item once the fishing shows.
TEST(TeamSession, AMemberTakesAForeignDialogsFirstOptionAndClicksAwayADialogAfterTheRouteNpcs) {
    TeamSession s(9);
    s.addTeam(1);
    s.platform.sleep(20);
    FishingWorker& member = s.workerFor(1, 139, 1);
    std::atomic<std::int32_t> result{-1};
    s.start(1, [&] { result = member.syncTeam(); });
    auto& flag = s.state.teamReadyFlags.at(2);
    ASSERT_TRUE(s.runUntil([&] { return flag.load() == 1; }, 30000)) << "no report after the bag";
    flag.store(0);

    sim::OptionDialogLayer& dialogs = *s.windows[1].layers.dialogs;
    dialogs.open(sim::OptionDialogLayer::Dialog{});  // three options, none of them the route NPC's answer
    ASSERT_TRUE(s.runUntil([&] { return s.logged("w2 dialog: option 1"); }, 30000));
    s.platform.sleep(2000);
    EXPECT_EQ(flag.load(), 0) << "a foreign dialog is no report";
    EXPECT_EQ(result.load(), -1) << "still watching";

    s.model.routeDialogAnswered(0);  // the leader's talk: the route NPC's dialog in the member's window
    ASSERT_TRUE(s.runUntil([&] { return flag.load() == 1; }, 30000, 20)) << "no report after the route dialog";
    sim::OptionDialogLayer::Dialog after;
    after.options = 0;
    s.platform.setForegroundWindow(s.windows[0].window);  // the member's click must bring its own window forward
    dialogs.open(after);
    ASSERT_TRUE(s.runUntil([&] { return s.logged("w2 dialog: closed without option"); }, 30000, 20));
    s.model.itemUsed(0, sim::fishingSpotStart(9));  // the leader's new item opens the fishing
    ASSERT_TRUE(s.runUntil([&] { return result.load() != -1; }, 30000));
    s.stop();

    EXPECT_EQ(result.load(), 1) << "the own column's result";
    const std::string kept = "w2 team: item used, kept";
    EXPECT_EQ(
        missingInOrder(s.journal(), {"w2 team: item handed in", "w2 dialog: option 1", "w2 team: route dialog opened",
                                     "w2 dialog: option 1", "w2 team: route dialog answered, new item",
                                     "w2 dialog: closed without option", "w2 team: fishing shown", kept, kept, kept,
                                     "w2 bag: closed"}),
        "");
    const std::vector<Timed> lines = s.timeline();
    const auto move = findFrom(lines, lines.begin(), "w2 input: move (300,300)");
    ASSERT_NE(move, lines.end());
    const auto down = findFrom(lines, move, "w2 input: left down");
    ASSERT_NE(down, lines.end());
    EXPECT_EQ(down + 1, findFrom(lines, move, "w2 dialog: closed without option")) << "that click closed it";
    std::optional<sim::JournalEntry> click;
    for (const sim::JournalEntry& e : s.host.game(s.windows[1].window).journal())
        if (e.message == 0x201 && e.time == down->at) click = e;
    ASSERT_TRUE(click);
    EXPECT_EQ(click->cursor, (Point{300, 300})) << click->cursor.x << "," << click->cursor.y;
    EXPECT_TRUE(click->foreground) << "a locked click: its window in the foreground";
}

// --- The team's waits ----------------------------------------------------------

// The scenes whose journals the waits are read from.
enum class Scene { LeaderPreparation, BagChordsIgnored, LeaderRegroup, MemberAfterRouteDialog, UsesIgnored };

// A later preparation of the leader (its item used until it goes): a team
// of two whose member has reported but hands its item in only once the
// leader's use on the fishing spot has been kept; the game lets the item's
// first click pass.
std::vector<Timed> leaderPreparationScene() {
    TeamSession s(9);
    s.addTeam(1);
    s.state.teamReadyFlags.at(2).store(1);
    s.windows[0].layers.bag->ignoreUses(1);
    s.platform.sleep(20);
    FishingWorker& leader = s.workerFor(0, 12, 1);
    std::atomic<bool> done{false};
    s.start(0, [&] {
        s.note("w1 test: preparation begun");
        leader.leaderPrepareFishing(9);
        done = true;
    });
    bool handedIn = false;
    EXPECT_TRUE(s.runUntil(
        [&] {
            if (!handedIn && s.logged("w1 team: item used, kept: a member has not reported")) {
                s.model.itemUsed(1, Point{0, 0});
                handedIn = true;
            }
            return done.load();
        },
        60000, 20));
    s.stop();
    return s.timeline();
}

// The bag opened and closed, the first Alt+E of each passing unanswered.
std::vector<Timed> bagChordsIgnoredScene() {
    TeamSession s(9);
    s.addTeam(0);
    s.platform.sleep(20);
    sim::ItemBagLayer& bag = *s.windows[0].layers.bag;
    FishingWorker& w = s.workerFor(0, 12, 1);
    std::atomic<bool> done{false};
    s.start(0, [&] {
        bag.ignoreChords(1);
        s.note("w1 test: opening");
        openItemBagAtHome(s.platform, s.state, w.gameWindow, w.gameDc);
        bag.ignoreChords(1);
        s.note("w1 test: closing");
        closeItemBag(s.platform, s.state, w.gameWindow, w.gameDc);
        done = true;
    });
    EXPECT_TRUE(s.runUntil([&] { return done.load(); }, 30000));
    s.stop();
    return s.timeline();
}

// The leader of a team of one calls the regroup while its team fishes, up
// to its preparation's bag.
std::vector<Timed> leaderRegroupScene() {
    TeamSession s(9);
    s.addTeam(0);
    s.model.openFishing();
    s.platform.sleep(20);
    FishingWorker& leader = s.workerFor(0, 12, 1);
    s.start(0, [&] { leader.syncTeam(); });
    EXPECT_TRUE(s.runUntil([&] { return s.logged("w1 bag: opened at (128,16)"); }, 30000));
    s.stop();
    return s.timeline();
}

// A member that has answered the route NPC's dialog, then is shown another
// dialog before the fishing opens.
std::vector<Timed> memberAfterRouteDialogScene() {
    TeamSession s(9);
    s.addTeam(1);
    s.platform.sleep(20);
    FishingWorker& member = s.workerFor(1, 139, 1);
    s.start(1, [&] { member.syncTeam(); });
    auto& flag = s.state.teamReadyFlags.at(2);
    EXPECT_TRUE(s.runUntil([&] { return flag.load() == 1; }, 30000)) << "no report after the bag";
    flag.store(0);
    s.model.routeDialogAnswered(0);  // the leader's talk opens the route NPC's dialog in the member's window
    EXPECT_TRUE(s.runUntil([&] { return flag.load() == 1; }, 30000, 20)) << "no report after the dialog";
    sim::OptionDialogLayer::Dialog other;
    other.options = 0;
    s.windows[1].layers.dialogs->open(other);
    EXPECT_TRUE(s.runUntil([&] { return s.logged("w2 dialog: closed without option"); }, 30000, 20));
    s.model.itemUsed(0, sim::fishingSpotStart(9));  // the leader's new item opens the fishing
    EXPECT_TRUE(s.runUntil([&] { return s.logged("w2 bag: closed"); }, 30000));
    s.stop();
    return s.timeline();
}

// A member's uses of its item that the game lets pass: one of useItemFromBag,
// then all three clicks of a first use.
std::vector<Timed> usesIgnoredScene() {
    TeamSession s(9);
    s.addTeam(1);
    s.platform.sleep(20);
    sim::ItemBagLayer& bag = *s.windows[1].layers.bag;
    FishingWorker& member = s.workerFor(1, 139, 1);
    auto& flag = s.state.teamReadyFlags.at(2);
    s.start(1, [&] {
        bag.ignoreUses(1);
        s.note("w2 test: use");
        member.useItemFromBag();
        bag.setItem(2, 1);
        bag.ignoreUses(3);
        member.firstStepDone = 0;
        s.note("w2 test: first use");
        member.syncTeam();
    });
    EXPECT_TRUE(s.runUntil([&] { return flag.load() == 1; }, 30000));
    s.stop();
    return s.timeline();
}

TEST(TeamWaits, EachWaitOfTheTeamIsTimedFromTheEventItFollows) {
    struct Row {
        const char* step;
        Scene scene;
        const char* after;  // the first line so beginning; "" for the scene's start
        const char* from;   // the nth line so beginning after it
        int nth;
        const char* to;  // the first line so beginning after that
        std::uint32_t ms;
    } rows[] = {
        // A locked click waits 100 ms after its release and a plain one 120;
        // a key chord waits 100 ms after its Alt is up.
        // clang-format off
        {"the preparation waits before it opens the bag", Scene::LeaderPreparation,
         "", "w1 test: preparation begun", 1, "w1 input: move", 100},
        {"the bag's chord waits after the move before it", Scene::LeaderPreparation,
         "w1 test: preparation begun", "w1 input: move", 1, "w1 input: Alt down", 100},
        {"an item still showing is clicked again after ten looks", Scene::LeaderPreparation,
         "w1 bag: use ignored", "w1 input: right up", 1, "w1 input: move", 100 + 10 * 100},
        {"the item's look after its use, then the bag's close", Scene::LeaderPreparation,
         "w1 team: item handed in", "w1 input: right up", 1, "w1 input: Alt down", 100 + 800 + 50},
        {"the item on the spot clicked again after a click that opened nothing", Scene::LeaderPreparation,
         "w1 team: item used, kept: a member has not reported", "w1 input: right up", 1, "w1 input: right down",
         100 + 1000},
        {"the bag closed after the click that opened the fishing", Scene::LeaderPreparation,
         "w1 team: item used on the fishing spot", "w1 input: right up", 1, "w1 input: Alt down", 100 + 1000},
        {"the opening looks for the bag ten times, then starts again", Scene::BagChordsIgnored,
         "w1 test: opening", "w1 input: Alt up", 1, "w1 input: move", 100 + 10 * 100},
        {"the closing looks ten times, then presses again", Scene::BagChordsIgnored,
         "w1 test: closing", "w1 input: Alt up", 1, "w1 input: Alt down", 100 + 10 * 100},
        {"the regroup clicks 23 pixels right of the point reached", Scene::LeaderRegroup,
         "", "w1 input: move (623,7)", 1, "w1 input: left down", 100},
        {"the regroup steers to the menu's entry", Scene::LeaderRegroup,
         "w1 team: team menu opened", "w1 input: left up", 1, "w1 input: move", 120 + 100},
        {"the regroup waits after the entry's click, the preparation before its bag", Scene::LeaderRegroup,
         "w1 team: regroup chosen", "w1 input: left up", 1, "w1 input: move", 120 + 500 + 100},
        // The member reports ready right after the move that follows its
        // item's use; the route NPC's dialog shows before its watch begins.
        {"the member's watch begins 500 ms after its report, its dialog looked for 100 ms in",
         Scene::MemberAfterRouteDialog, "w2 input: right up", "w2 input: move", 1, "w2 input: move", 500 + 100},
        {"after the route dialog, a dialog is clicked at (300, 300)", Scene::MemberAfterRouteDialog,
         "w2 team: route dialog answered", "w2 input: move (0,0)", 1, "w2 input: move (300,300)", 500 + 100},
        {"the dialog's click after the move to (300, 300)", Scene::MemberAfterRouteDialog,
         "", "w2 input: move (300,300)", 1, "w2 input: left down", 100},
        {"after the dialog's click, the panel, and row 1 without the item", Scene::MemberAfterRouteDialog,
         "w2 input: move (300,300)", "w2 input: left up", 1, "w2 input: move", 100 + 100 + 100},
        {"the member's three right clicks follow one another at once", Scene::MemberAfterRouteDialog,
         "w2 input: move (300,300)", "w2 input: right up", 1, "w2 input: right down", 100},
        {"the member's bag closed after its third right click", Scene::MemberAfterRouteDialog,
         "w2 input: move (300,300)", "w2 input: right up", 3, "w2 input: Alt down", 100 + 1000},
        {"a use clicks again after ten looks for the game's box", Scene::UsesIgnored,
         "w2 test: use", "w2 input: right up", 1, "w2 input: move", 100 + 10 * 100},
        {"a first use clicks again after a look that found no box", Scene::UsesIgnored,
         "w2 test: first use", "w2 input: right up", 1, "w2 input: right down", 100 + 200},
        {"a first use moves off after its third click", Scene::UsesIgnored,
         "w2 test: first use", "w2 input: right up", 3, "w2 input: move", 100 + 200},
        // clang-format on
    };
    // In the order of Scene.
    const std::vector<Timed> scenes[] = {leaderPreparationScene(), bagChordsIgnoredScene(), leaderRegroupScene(),
                                         memberAfterRouteDialogScene(), usesIgnoredScene()};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.step);
        const std::vector<Timed>& lines = scenes[static_cast<std::size_t>(r.scene)];
        auto at = *r.after == '\0' ? lines.begin() : findFrom(lines, lines.begin(), r.after);
        for (int k = 0; k < r.nth && at != lines.end(); ++k) at = findFrom(lines, k == 0 ? at : at + 1, r.from);
        if (at == lines.end()) {
            ADD_FAILURE() << "no " << r.from << " #" << r.nth << " after " << r.after;
            continue;
        }
        const auto to = findFrom(lines, at + 1, r.to);
        if (to == lines.end()) {
            ADD_FAILURE() << "no " << r.to << " after " << at->what;
            continue;
        }
        EXPECT_EQ(to->at - at->at, r.ms) << at->what << " at " << at->at << ", " << to->what << " at " << to->at;
    }
}

}  // namespace
}  // namespace fr
