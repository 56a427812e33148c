// The buttons the program steers the game's cursor onto before it clicks,
// against the simulated game, which takes a click only within a button's box
// (edges included). The game draws its cursor off the mouse point, by an
// offset that makes the steering's first look find it at a corner of the
// box, or a pixel beyond one edge: at a corner the click is made there at
// once and the game takes it; beyond an edge the cursor is corrected onto the
// button first. A box the program takes wider than the game's, or in another
// place, clicks beside the button in one of these rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/fishing_worker.h"
#include "automation/start_stop.h"
#include "platform/fake/fake_draw_panel.h"
#include "sim/fake_game_host.h"
#include "sim/fishing_layers.h"
#include "sim/recognition_layers.h"
#include "sim/sim_texts.h"
#include "sim/team_model.h"
#include "sim/world_layers.h"
#include "tests/support/driven_window.h"
#include "tests/support/fishing_session.h"
#include "tests/support/team_slots_stand_in.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};
constexpr std::uint32_t kLeftDown = 0x201;
constexpr int kPanelTop = test::FishingSession::kPanelTop;
constexpr int kViewTop = test::FishingSession::kViewTop;
// Long enough for any of the routines below, short of a lost click's retries.
constexpr std::uint32_t kLimitMs = 30000;

// The steering's first move: the target moved 40 pixels inwards on an axis
// where it lies near an edge of the client area.
Point firstMove(Point target) {
    const int x = target.x < 60 ? target.x + 40 : target.x > 550 ? target.x - 40 : target.x;
    const int y = target.y < 50 ? target.y + 40 : target.y > 400 ? target.y - 40 : target.y;
    return {x, y};
}

// The offset from the mouse point at which the game draws its cursor so that
// the steering's first look, after its first move, finds it at target + at.
Point offsetSeenAt(Point target, Point at) {
    const Point first = firstMove(target);
    return {target.x - first.x + at.x, target.y - first.y + at.y};
}

// Where the steering first finds the cursor, relative to the box's centre:
// on a corner, or one pixel beyond the corner on one axis.
enum class Past { None, X, Y };
struct Look {
    int sx, sy;  // the corner: right (1) or left (-1), below (1) or above (-1)
    Past past;
    Point at(int halfWidth, int halfHeight) const {
        return {sx * (halfWidth + (past == Past::X ? 1 : 0)), sy * (halfHeight + (past == Past::Y ? 1 : 0))};
    }
};
constexpr Look kLooks[] = {
    {1, 1, Past::None}, {-1, -1, Past::None}, {1, -1, Past::None}, {-1, 1, Past::None},
    {1, 1, Past::X},    {-1, -1, Past::X},    {1, -1, Past::Y},    {-1, 1, Past::Y},
};

// What the game did, and where its cursor stood at each left press.
struct Outcome {
    bool done = false;
    std::vector<Point> presses;
};

std::vector<Point> leftPresses(const sim::GameClient& game) {
    std::vector<Point> out;
    for (const sim::JournalEntry& e : game.journal())
        if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == kLeftDown) out.push_back(e.cursor);
    return out;
}

// --- The fishing panel: one window of a team of one, its worker asking for
// one action; the game's panel shows afterwards whether the click landed.
// The cursor is off the mouse point for the whole action: the other
// steerings of the action (the cast after the result dialog) correct onto
// their points all the same.

Outcome onThePanel(Point offset, const std::function<void(FishingWorker&, sim::FishingPanelLayer&)>& before,
                   const std::function<void(FishingWorker&)>& act,
                   const std::function<bool(const sim::FishingPanelLayer&)>& done) {
    test::FishingSession s;
    s.addTeam({sim_texts::kDefaultNames[0]});
    sim::FishingPanelLayer& panel = *s.windows[0].panel;
    sim::GameClient& game = s.host.game(s.windows[0].window);
    FishingWorker w(WorkerContext{s.platform, s.state, s.masks, s.programPanel});
    w.gameWindow = s.windows[0].window;
    w.gameDc = s.platform.dcOf(w.gameWindow);
    w.workerIndex = 1;
    w.panelTop = kPanelTop;
    w.viewTop = kViewTop;
    w.toggleAState = 1;
    w.toggleBState = 3;
    w.selectorState = 5;
    before(w, panel);
    s.platform.sleep(20);  // one frame shows the panel
    game.setCursorOffset(offset);
    // No run: the click thread's work is done on the calling thread.
    const bool finished = test::finishesWithin(s.platform, kLimitMs, [&] { act(w); });
    return {finished && done(panel), leftPresses(game)};
}

std::function<Outcome(Point)> pressing(PanelStateType type, std::uint8_t selectorBefore,
                                       std::function<bool(const sim::FishingPanelLayer&)> done) {
    return [=](Point offset) {
        return onThePanel(
            offset,
            [&](FishingWorker& w, sim::FishingPanelLayer& panel) {
                w.selectorState = selectorBefore;
                panel.setSelector(selectorBefore);
            },
            [&](FishingWorker& w) { w.pressActionButton(type); }, done);
    };
}

Outcome casting(Point offset) {
    return onThePanel(
        offset, [](FishingWorker&, sim::FishingPanelLayer&) {}, [](FishingWorker& w) { w.castRod(); },
        [](const sim::FishingPanelLayer& panel) { return panel.casts() == 1; });
}

Outcome dismissingTheResult(Point offset) {
    std::int32_t dismissed = 0;
    const Outcome o = onThePanel(
        offset, [](FishingWorker&, sim::FishingPanelLayer& panel) { panel.showResultDialog(true); },
        [&](FishingWorker& w) { dismissed = w.dismissResultDialog(); },
        [](const sim::FishingPanelLayer& panel) { return !panel.resultDialogShown(); });
    return {o.done && dismissed == 1, o.presses};
}

// --- The flashing-fish help: the worker's fishing loop, helping; the fish of
// team column 2 flashes before the loop begins. The cursor is off the mouse
// point from the start: the loop's other steerings correct onto their points.

Outcome helpingColumnTwo(Point offset) {
    test::FishingSession s;
    s.addTeam({sim_texts::kDefaultNames[0]});
    s.state.settings.flashFishHelp.store(1);
    sim::FishingGameLayer& fishing = *s.windows[0].game;
    sim::GameClient& game = s.host.game(s.windows[0].window);
    fishing.raiseFlashingFish(2);
    game.setCursorOffset(offset);
    s.runFor(0);
    const bool helped = s.runUntil([&] { return !fishing.tally().helps.empty(); }, kLimitMs);
    s.stop();
    const auto helps = fishing.tally().helps;
    return {helped && helps.size() == 1 && helps[0].column == 2 && helps[0].right, leftPresses(game)};
}

// --- The leader's regroup: a team of one in the game's team model; its call
// goes through the team button's menu. The cursor is off the mouse point for
// the whole regroup: the first steering (to the team button) always corrects
// onto its point, and the click beside it follows that point.

class LeaderWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    std::int32_t leaderPrepareFishing(std::int32_t) override { return 1; }
};

Outcome choosingTheRegroup(Point offset) {
    FakePlatform platform{Size{1920, 1080}};
    sim::TeamModel team(9);  // outlives the client, whose layer reports to it
    sim::FakeGameHost host{platform};
    AutomationState state;
    FakeDrawPanel drawPanel;
    const MessageMasks masks;
    const WindowHandle window = host.addGame(Point{0, 0}, "s", "me");
    sim::GameClient& game = host.game(window);
    sim::TeamModel::WindowParts parts;
    parts.viewTop = kViewTop;
    game.addLayer(team.addWindow(parts));
    state.cursorSignature.set(kSignature);
    test::addDrivenWindow(state, window, platform.dcOf(window));
    const std::string title = platform.windowTitle(window);
    for (const std::string& t : {title, std::string()}) {
        state.teamTitleList.appendWith([&](std::string& e) { e = t; });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    }
    LeaderWorker w(WorkerContext{platform, state, masks, drawPanel});
    w.gameWindow = window;
    w.gameDc = platform.dcOf(window);
    w.workerIndex = 1;
    w.teamIndex = 1;
    w.columnX = 12;
    w.viewTop = kViewTop;
    w.fishingMapId = 9;
    platform.sleep(20);
    game.setCursorOffset(offset);
    std::int32_t result = 0;
    const bool finished = test::finishesWithin(platform, kLimitMs, [&] { result = w.syncTeam(); });
    return {finished && result == 1 && team.regroups() == 1, leftPresses(game)};
}

// --- The start's prompt: a window whose fishing panel shows, chosen as a
// leader, with a prompt up; the start clicks it away before it goes on. The
// cursor is off the mouse point for the whole start: nothing else is steered.

class IdleWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    void runFishingLoop(std::int32_t, std::int32_t) override {
        for (;;) platform().sleep(100);
    }
};

// A desktop whose boxes are answered at once, as a user who presses OK: a
// start refused for a prompt it could not close returns.
class AnsweringPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    void showMessageBox(const std::string&, const std::string&, std::uint32_t, WindowHandle) override { ++boxes; }
    std::atomic<int> boxes{0};
};

Outcome closingThePrompt(Point offset) {
    AnsweringPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    AutomationState state;
    FakeDrawPanel drawPanel;
    const MessageMasks masks;
    test::TeamSlots slots;
    const WindowHandle window = host.addGame(Point{0, 0}, "s", "me");
    sim::GameClient& game = host.game(window);
    game.addLayer(std::make_unique<sim::FishingPanelIconLayer>(Point{570, kPanelTop + 8}));
    auto layer = std::make_unique<sim::PromptLayer>();
    const sim::PromptLayer& prompt = *layer;
    game.addLayer(std::move(layer));
    state.cursorSignature.set(kSignature);
    slots.choose(1, window);
    AutomationServices services{WorkerContext{platform, state, masks, drawPanel}, slots,
                                [](const WorkerContext& ctx) { return std::make_unique<IdleWorker>(ctx); }, nullptr};
    platform.sleep(20);
    game.setCursorOffset(offset);
    const bool finished = test::finishesWithin(platform, kLimitMs, [&] { startAutomation(services); });
    const bool started = state.gameWindowList.size() == 1;
    stopAutomation(services);
    return {finished && started && platform.boxes == 0 && !prompt.shown(), leftPresses(game)};
}

TEST(ClickBoxes, EachButtonTakesTheClickWithTheCursorSeenAtItsCornersOrCorrectedFromBeyondThem) {
    using Panel = sim::FishingPanelLayer;
    struct Row {
        const char* button;
        Point centre;  // the game's box, edges included
        int halfWidth, halfHeight;
        std::function<Outcome(Point offset)> drive;
    } rows[] = {
        {"toggle A", {600, kPanelTop + 58}, 3, 6, pressing(2, 5, [](const Panel& p) { return p.toggleA() == 2; })},
        {"toggle B", {576, kPanelTop + 47}, 7, 7, pressing(4, 5, [](const Panel& p) { return p.toggleB() == 4; })},
        {"the selector's left button",
         {416, 202},
         8,
         4,
         pressing(5, 6, [](const Panel& p) { return p.selector() == 5; })},
        {"the selector's middle button",
         {454, 202},
         8,
         4,
         pressing(6, 5, [](const Panel& p) { return p.selector() == 6; })},
        {"the selector's right button",
         {488, 202},
         8,
         4,
         pressing(7, 5, [](const Panel& p) { return p.selector() == 7; })},
        {"the cast button", {600, kPanelTop + 20}, 6, 6, casting},
        {"the result dialog's button", {253, 359}, 18, 5, dismissingTheResult},
        {"column 2's portrait, for the flashing fish", {191 - 1, 276}, 8, 8, helpingColumnTwo},
        {"the prompt's close point", {23, 442}, 3, 3, closingThePrompt},
        {"the team menu's regroup entry", {271, kViewTop + 268}, 15, 6, choosingTheRegroup},
    };
    for (const Row& row : rows) {
        for (const Look& look : kLooks) {
            const Point at = look.at(row.halfWidth, row.halfHeight);
            SCOPED_TRACE(std::string(row.button) + ", the cursor first seen at (" + std::to_string(at.x) + ", " +
                         std::to_string(at.y) + ") from its centre");
            const Outcome o = row.drive(offsetSeenAt(row.centre, at));
            EXPECT_TRUE(o.done) << "the game did not take the click";
            // At a corner the click goes where the cursor was seen; from
            // beyond, the cursor is corrected onto the centre.
            const Point clicked =
                look.past == Past::None ? Point{row.centre.x + at.x, row.centre.y + at.y} : row.centre;
            EXPECT_NE(std::find(o.presses.begin(), o.presses.end(), clicked), o.presses.end())
                << "no press at (" << clicked.x << ", " << clicked.y << ")";
        }
    }
}

}  // namespace
}  // namespace fr
