// The fishing panel's controls: the worker's belief and its counting rules,
// the click threads' request block, their order per window, and the reads of
// the panel, the result dialog and the own spot, against the simulated game.
#include "automation/panel_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/fishing_worker.h"
#include "platform/fake/fake_draw_panel.h"
#include "shell/process_state.h"
#include "sim/fake_game_host.h"
#include "sim/fishing_layers.h"
#include "sim/world_layers.h"
#include "tests/support/driven_window.h"
#include "tests/support/pixels_layer.h"

namespace fr {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};
constexpr std::uint32_t kLeftDown = 0x201;
constexpr std::uint32_t kLeftUp = 0x202;
constexpr std::uint32_t kMouseMove = 0x200;

// Records the click threads a worker asks for instead of starting them.
class RecordingWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    void startActionThread(std::int32_t action, std::int32_t hoverOnly) override {
        started.push_back({action, hoverOnly});
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> started;
};

// A desktop on which the next thread started may first run a while later,
// as a system may schedule a thread started earlier after one started later.
class LateStartPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    std::thread startThread(std::function<void()> body) override {
        const int late = std::exchange(nextStartsLate, 0);
        if (late == 0) return FakePlatform::startThread(std::move(body));
        return FakePlatform::startThread([this, late, body = std::move(body)] {
            sleep(late);
            body();
        });
    }
    int nextStartsLate = 0;  // ms; set and read by the thread that starts threads
};

struct PanelFixture : ::testing::Test {
    LateStartPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{0, 0}, "s", "n");
    DeviceContext dc = platform.dcOf(window);
    sim::GameClient& game = host.game(window);
    ProcessState state;
    FakeDrawPanel panel;
    MessageMasks masks;

    test::PixelsLayer* pixels = nullptr;

    PanelFixture() {
        auto layer = std::make_unique<test::PixelsLayer>();
        pixels = layer.get();
        game.addLayer(std::move(layer));
        state.cursorSignature.set(kSignature);
        test::addDrivenWindow(state, window, dc);
    }
    template <class W>
    void setUp(W& w) {
        w.gameWindow = window;
        w.gameDc = dc;
        w.workerIndex = 1;
        w.panelTop = 22;
        w.viewTop = 22;
    }
    std::int32_t count() const { return state.actionDoneCounters.at(1).load(); }
    // Where the game's cursor stood at each left-button press.
    std::vector<Point> clicks() const {
        std::vector<Point> out;
        for (const auto& e : game.journal())
            if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == kLeftDown) out.push_back(e.cursor);
        return out;
    }
    // Index in the journal of the first mouse entry with message at or after
    // from that matches, or the journal's size.
    static std::size_t firstIndex(const std::vector<sim::JournalEntry>& journal, std::uint32_t message,
                                  std::size_t from, const std::function<bool(const sim::JournalEntry&)>& also) {
        for (std::size_t k = from; k < journal.size(); ++k)
            if (journal[k].kind == sim::JournalEntry::Kind::Mouse && journal[k].message == message && also(journal[k]))
                return k;
        return journal.size();
    }
    static bool anywhere(const sim::JournalEntry&) { return true; }
    // A move whose point is (x, y): the first move of a steering starts at
    // its target, away from the client's edges.
    static std::function<bool(const sim::JournalEntry&)> movedTo(int x, int y) {
        return [x, y](const sim::JournalEntry& e) { return e.lParam == static_cast<std::uint32_t>(x + 65536 * y); };
    }
    static bool within(Point p, int x, int y, int halfWidth, int halfHeight) {
        return std::abs(p.x - x) <= halfWidth && std::abs(p.y - y) <= halfHeight;
    }
    void setPixel(int x, int y, int blue, int green, int red) {
        pixels->set(x, y, rgb(red, green, blue));
        platform.sleep(20);  // one frame shows it
    }
};

TEST_F(PanelFixture, PressAndHoverFollowTheBeliefTheCounterAndTheParkedCursor) {
    struct Case {
        const char* name;
        bool hover;
        PanelStateType type;
        std::uint8_t a, b, sel, hovered;  // the belief and the parked button before
        // after:
        std::int32_t counted;
        std::vector<std::pair<std::int32_t, std::int32_t>> threads;
        std::uint8_t aAfter, selAfter, hoveredAfter;
        bool clickedAtOnce;
    } cases[] = {
        {"toggle already so", false, 1, 1, 3, 5, 2, 1, {}, 1, 5, 2, false},
        {"toggle parked", false, 2, 1, 3, 5, 2, 1, {}, 2, 5, 0, true},
        {"toggle steered", false, 2, 1, 3, 5, 0, 0, {{1, 0}}, 2, 5, 0, false},
        {"selector already so, even parked", false, 6, 1, 3, 6, 6, 1, {}, 1, 6, 6, false},
        {"selector parked", false, 7, 1, 3, 5, 7, 1, {}, 1, 7, 0, true},
        {"selector steered", false, 7, 1, 3, 5, 0, 0, {{5, 0}}, 1, 7, 0, false},
        {"hover of the toggle's own state still steers", true, 1, 1, 3, 5, 0, 0, {{1, 1}}, 1, 5, 1, false},
        {"hover of the selector's state only counts", true, 5, 1, 3, 5, 2, 1, {}, 1, 5, 2, false},
        {"hover of another selector button", true, 6, 1, 3, 5, 0, 0, {{4, 1}}, 1, 5, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.actionDoneCounters.at(1).store(0);
        RecordingWorker w(WorkerContext{platform, state, masks, panel});
        setUp(w);
        w.toggleAState = c.a;
        w.toggleBState = c.b;
        w.selectorState = c.sel;
        w.hoveredType = c.hovered;
        const std::size_t clicksBefore = clicks().size();
        if (c.hover)
            w.hoverActionButton(c.type);
        else
            w.pressActionButton(c.type);
        EXPECT_EQ(count(), c.counted);
        EXPECT_EQ(w.started, c.threads);
        EXPECT_EQ(w.toggleAState, c.aAfter);
        EXPECT_EQ(w.selectorState, c.selAfter);
        EXPECT_EQ(w.hoveredType, c.hoveredAfter);
        EXPECT_EQ(clicks().size() - clicksBefore, c.clickedAtOnce ? 1u : 0u);
    }
}

TEST(ActionThreadBlock, HoldsItsSizeAndThreePackedNumbers) {
    const auto block = buildActionThreadBlock(2, 3, 22);
    const std::vector<std::uint8_t> expected{32, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2,  0, 0, 0,
                                             4,  0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 22, 0, 0, 0};
    EXPECT_EQ(block, expected);
    const auto request = readActionThreadBlock(block);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->workerIndex, 2);
    EXPECT_EQ(request->action, 3);
    EXPECT_EQ(request->panelTop, 22);

    // Two elements, a size beyond the block, nothing at all: not a request.
    auto twoElements = block;
    twoElements[4] = 2;
    EXPECT_FALSE(readActionThreadBlock(twoElements));
    auto tooLong = block;
    tooLong[0] = 200;
    EXPECT_FALSE(readActionThreadBlock(tooLong));
    EXPECT_FALSE(readActionThreadBlock({}));
}

TEST_F(PanelFixture, ABadBlockIsDroppedButPassesItsTurnOn) {
    auto bad = buildActionThreadBlock(1, 1, 22);
    bad[4] = 2;  // two elements
    runQueuedAction(platform, state, 1, QueuedAction::Press, bad, 0, 0);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(clicks().empty());
    EXPECT_EQ(state.actionOrders.at(1).serving.load(), 1u) << "the next action of the window is not held up";
}

TEST_F(PanelFixture, BackToBackActionsActInRequestOrderAndCountOnce) {
    state.run = std::make_unique<AutomationRun>(platform);
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.toggleAState = 1;
    w.toggleBState = 3;
    w.selectorState = 5;
    w.pressActionButton(2);  // toggle A: steer and click
    w.hoverActionButton(6);  // then park on the selector's middle button
    w.pressActionButton(4);  // toggle B: steer and click after the hover
    while (count() < 3) platform.sleep(10);
    state.run->stop();
    const auto at = clicks();
    ASSERT_EQ(at.size(), 2u);
    EXPECT_TRUE(within(at[0], 600, 22 + 58, 3, 6)) << "toggle A";
    EXPECT_TRUE(within(at[1], 576, 22 + 47, 7, 7)) << "toggle B";
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(state.cursorBusyFlags.at(1).load(), 0);
}

TEST_F(PanelFixture, AParkedPressWaitsBehindTheHoverThatParksIt) {
    state.run = std::make_unique<AutomationRun>(platform);
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.toggleAState = 1;
    w.toggleBState = 3;
    w.selectorState = 5;
    w.hoverActionButton(7);  // a click thread steers to the right selector button
    w.pressActionButton(7);  // its press must not click before the cursor is there
    while (count() < 2) platform.sleep(10);
    state.run->stop();
    const auto at = clicks();
    ASSERT_EQ(at.size(), 1u);
    EXPECT_TRUE(within(at[0], 488, 202, 8, 4)) << "the selector's right button";
}

// The thread of the earlier action first runs after the later one's has
// started: the later action still waits until the earlier has taken effect.
// A hover that follows a press parks the cursor after the press's click.
TEST_F(PanelFixture, ActionsTakeEffectInRequestOrderWhenAnEarlierThreadRunsLate) {
    state.run = std::make_unique<AutomationRun>(platform);
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.toggleAState = 1;
    w.toggleBState = 3;
    w.selectorState = 5;
    platform.nextStartsLate = 30;
    w.pressActionButton(2);  // toggle A: steer and click
    w.hoverActionButton(6);  // then park on the selector's middle button
    while (count() < 2) platform.sleep(10);
    state.run->stop();
    const auto journal = game.journal();
    const std::size_t down = firstIndex(journal, kLeftDown, 0, anywhere);
    ASSERT_LT(down, journal.size());
    EXPECT_TRUE(within(journal[down].cursor, 600, 22 + 58, 3, 6)) << "the press clicked toggle A";
    const std::size_t up = firstIndex(journal, kLeftUp, down, anywhere);
    const std::size_t hoverSteers = firstIndex(journal, kMouseMove, 0, movedTo(454, 202));
    ASSERT_LT(up, journal.size());
    ASSERT_LT(hoverSteers, journal.size());
    EXPECT_GT(hoverSteers, up) << "the hover steered before the press had clicked";
    EXPECT_TRUE(within(game.cursor(), 454, 202, 8, 4)) << "the cursor rests on the middle button";
    EXPECT_EQ(clicks().size(), 1u);
}

// The result dialog shows while a click thread is still on its way to a
// button: the dialog's button is steered to only once that thread's click
// is made, so neither steering undoes the other.
TEST_F(PanelFixture, TheResultDialogIsSteeredToOnlyAfterAClickThreadStillUnderWay) {
    state.run = std::make_unique<AutomationRun>(platform);
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.toggleAState = 1;
    for (const Point at : {Point{222, 111}, Point{290, 111}, Point{385, 111}, Point{415, 111}})
        setPixel(at.x, at.y, 64, 32, 8);
    w.pressActionButton(2);  // a click thread sets off for toggle A
    EXPECT_EQ(w.dismissResultDialog(), 1);
    state.run->stop();
    const auto journal = game.journal();
    const std::size_t threadUp = firstIndex(journal, kLeftUp, 0, anywhere);
    const std::size_t dialogSteers = firstIndex(journal, kMouseMove, 0, movedTo(253, 359));
    ASSERT_LT(threadUp, journal.size());
    ASSERT_LT(dialogSteers, journal.size());
    EXPECT_GT(dialogSteers, threadUp) << "the dialog's steering began while the thread still steered";
    const auto at = clicks();
    ASSERT_EQ(at.size(), 3u) << "toggle A, the dialog's button, the cast";
    EXPECT_TRUE(within(at[0], 600, 22 + 58, 3, 6));
    EXPECT_TRUE(within(at[1], 253, 359, 18, 5));
    EXPECT_TRUE(within(at[2], 600, 22 + 20, 6, 6));
    EXPECT_EQ(count(), 1);
}

// The waits of the click threads and the cast, each from the event it
// follows. Another click thread of the window holds the cursor when a press
// is asked for and lets it go some time later: the press's thread, which
// looks at once and then every 50 ms, steers at its first look after that.
// Let go at 125 ms, the cursor is taken at the look at 150 (as it would be
// with a look every 30 or 75 ms); let go at 65, at the look at 100 (with a
// look every 30 ms at 90, every 75 at 75).
TEST_F(PanelFixture, TheBusyPollAndTheCastKeepTheirWaits) {
    state.run = std::make_unique<AutomationRun>(platform);
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.toggleAState = 1;
    std::map<std::string, std::uint32_t> at;
    auto& busy = state.cursorBusyFlags.at(1);
    std::vector<sim::JournalEntry> journal;
    std::int32_t presses = 0;
    for (const std::uint32_t release : {125u, 65u}) {
        const std::string when = ", let go at " + std::to_string(release);
        busy.store(1);
        const std::size_t before = game.journal().size();
        at["press asked for" + when] = platform.tickCount();
        w.pressActionButton(w.toggleAState == 1 ? 2 : 1);  // a toggle: each press clicks
        ++presses;
        platform.sleep(release);
        busy.store(0);
        while (count() < presses) platform.sleep(10);
        journal = game.journal();
        const std::size_t steers = firstIndex(journal, kMouseMove, before, anywhere);
        ASSERT_LT(steers, journal.size());
        at["press's first move" + when] = journal[steers].time;
    }

    const std::size_t from = journal.size();
    w.castRod();
    at["cast returned"] = platform.tickCount();
    journal = game.journal();
    const std::size_t castUp = firstIndex(journal, kLeftUp, from, anywhere);
    ASSERT_LT(castUp, journal.size());
    const std::size_t park = firstIndex(journal, kMouseMove, castUp, anywhere);
    ASSERT_LT(park, journal.size());
    at["cast released"] = journal[castUp].time;
    at["cursor parked"] = journal[park].time;
    state.run->stop();

    struct Wait {
        const char* step;
        const char* after;
        const char* event;
        std::uint32_t ms;
    } waits[] = {
        {"a thread that finds the cursor busy looks again every 50 ms: taken at 150", "press asked for, let go at 125",
         "press's first move, let go at 125", 3 * 50},
        {"a thread that finds the cursor busy looks again every 50 ms: taken at 100", "press asked for, let go at 65",
         "press's first move, let go at 65", 2 * 50},
        {"the cast's click returns 120 after its release, then 100 before parking", "cast released", "cursor parked",
         120 + 100},
        {"500 after parking the cast returns", "cursor parked", "cast returned", 500},
    };
    for (const Wait& wait : waits) EXPECT_EQ(at.at(wait.event) - at.at(wait.after), wait.ms) << wait.step;
}

TEST_F(PanelFixture, AnActionOfAnEarlierRoundIsNotCounted) {
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    const auto block = buildActionThreadBlock(1, kSelectorLeft, 22);
    state.actionOrders.at(1).nextTicket.store(1);
    w.beginRound();  // the round the action was requested in (0) is over
    runQueuedAction(platform, state, 1, QueuedAction::Hover, block, 0, 0);
    EXPECT_EQ(count(), 0);
}

TEST_F(PanelFixture, AStopEndsASteeringClickThreadAtOnce) {
    state.run = std::make_unique<AutomationRun>(platform);
    game.hideCursorForFrames(1 << 30);  // the cursor is never seen
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.toggleAState = 1;
    w.pressActionButton(2);
    for (int k = 0; k < 20; ++k) platform.sleep(100);
    state.run->stop();
    EXPECT_EQ(state.run->unjoinedThreads(), 0u);
    EXPECT_EQ(state.cursorBusyFlags.at(1).load(), 0) << "the claim is given back as the thread unwinds";
    EXPECT_EQ(count(), 0);
}

TEST_F(PanelFixture, PanelStatesFallBackAsTheScreenAllows) {
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.toggleAState = 2;
    w.toggleBState = 4;
    w.selectorState = 7;
    host.refresh();
    w.readPanelStates();  // neither toggle colour, no selector marker
    EXPECT_EQ(w.toggleAState, 2);
    EXPECT_EQ(w.toggleBState, 4);
    EXPECT_EQ(w.selectorState, 5);

    struct Case {
        Point marker;
        std::uint8_t selector;
    } markers[] = {{{403, 203}, 5}, {{454, 203}, 6}, {{488, 203}, 7}};
    for (const Case& c : markers) {
        pixels->clear();
        setPixel(607, 22 + 65, 144, 112, 8);
        setPixel(574, 22 + 46, 64, 56, 8);
        setPixel(c.marker.x, c.marker.y, 56, 24, 128);
        w.readPanelStates();
        EXPECT_EQ(w.toggleAState, 1);
        EXPECT_EQ(w.toggleBState, 4);
        EXPECT_EQ(w.selectorState, c.selector);
    }
}

TEST_F(PanelFixture, TheResultDialogNeedsAllFourPixels) {
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    w.hoveredType = 6;
    const Point at[] = {{222, 111}, {290, 111}, {385, 111}, {415, 111}};
    for (int k = 0; k < 3; ++k) setPixel(at[k].x, at[k].y, 64, 32, 8);
    EXPECT_EQ(w.dismissResultDialog(), 0);
    EXPECT_TRUE(clicks().empty());
    EXPECT_EQ(w.hoveredType, 6);
    setPixel(at[3].x, at[3].y, 64, 32, 8);
    EXPECT_EQ(w.dismissResultDialog(), 1);
    const auto c = clicks();
    ASSERT_EQ(c.size(), 2u) << "the dialog's button, then the cast";
    EXPECT_LE(std::abs(c[0].x - 253), 18);
    EXPECT_LE(std::abs(c[0].y - 359), 5);
    EXPECT_LE(std::abs(c[1].x - 600), 6);
    EXPECT_LE(std::abs(c[1].y - (22 + 20)), 6);
    EXPECT_EQ(w.hoveredType, 0) << "the cursor left the parked button";
}

TEST_F(PanelFixture, TheOwnSpotCastsOnlyInItsColumnsIdleState) {
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    // The second signature of column 266, viewTop 22.
    setPixel(316, 22 + 180, 24, 88, 88);
    setPixel(316, 22 + 185, 24, 88, 88);
    w.columnX = 266;
    EXPECT_EQ(w.castIfOwnSpotIdle(), 0) << "two of three points";
    setPixel(316, 22 + 190, 56, 128, 152);
    w.columnX = 139;
    EXPECT_EQ(w.castIfOwnSpotIdle(), 0) << "another column's signature";
    w.columnX = 100;
    EXPECT_EQ(w.castIfOwnSpotIdle(), 0) << "no such column";
    EXPECT_TRUE(clicks().empty());
    w.columnX = 266;
    EXPECT_EQ(w.castIfOwnSpotIdle(), 1);
    ASSERT_EQ(clicks().size(), 1u);
    EXPECT_LE(std::abs(clicks()[0].x - 600), 6);
}

TEST_F(PanelFixture, CastRodClicksTheCastButtonAndParksTheCursorRightOfTheClientArea) {
    FishingWorker w(WorkerContext{platform, state, masks, panel});
    setUp(w);
    // A few casts, each with its own draw of the park's y.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const std::size_t from = game.journal().size();
        const std::uint32_t begun = platform.tickCount();
        w.castRod();
        const auto journal = game.journal();
        std::vector<sim::JournalEntry> fresh(journal.begin() + static_cast<long>(from), journal.end());
        const auto up = std::find_if(fresh.begin(), fresh.end(), [](const auto& e) { return e.message == kLeftUp; });
        ASSERT_NE(up, fresh.end());
        EXPECT_LE(std::abs(up->cursor.x - 600), 6) << "on the cast button";
        EXPECT_LE(std::abs(up->cursor.y - (22 + 20)), 6);
        // After the click, one move and nothing else: to (640, r), 0 <= r <= 480.
        ASSERT_EQ(fresh.end() - up, 2);
        const sim::JournalEntry& park = *(up + 1);
        ASSERT_EQ(park.message, kMouseMove);
        const int x = static_cast<std::int16_t>(park.lParam & 0xFFFF);
        const int y = static_cast<std::int16_t>(park.lParam >> 16);
        EXPECT_EQ(x, 640);
        EXPECT_GE(y, 0);
        EXPECT_LE(y, 480);
        EXPECT_GE(park.time - up->time, 100u) << "100 ms after the click";
        EXPECT_EQ(platform.tickCount() - park.time, 500u) << "then 500 ms";
        EXPECT_FALSE(game.cursorDrawn()) << "parked outside the client area, over nothing of the game's";
        EXPECT_GT(platform.tickCount(), begun);
    }
}

// The own spot in the team's view, as the game draws it: idle in one of its
// two looks at a time, so each of the ten signatures has to match on its own.
TEST(OwnSpot, EachColumnCastsOnEitherIdleLookAloneAndNotWhileBusy) {
    struct Case {
        int column;  // 0-based, in a team of five
        std::int32_t columnX;
        int look;
    } cases[] = {
        {0, 12, 0},  {0, 12, 1},  {1, 139, 0}, {1, 139, 1}, {2, 266, 0},
        {2, 266, 1}, {3, 393, 0}, {3, 393, 1}, {4, 520, 0}, {4, 520, 1},
    };
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    ProcessState state;
    state.cursorSignature.set(kSignature);
    FakeDrawPanel simPanel;
    FakeDrawPanel panel;
    const MessageMasks masks;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.columnX << ", look " << c.look + 1);
        const WindowHandle window = host.addGame(Point{0, 0}, "s", "n", std::to_string(c.column * 2 + c.look));
        auto viewLayer = std::make_unique<sim::TeamViewLayer>(
            simPanel, 22, std::vector<std::string>{"a", "b", "c", "d", "e"}, c.column);
        auto panelLayer = std::make_unique<sim::FishingPanelLayer>(22);
        sim::TeamViewLayer* view = viewLayer.get();
        sim::FishingPanelLayer* fishingPanel = panelLayer.get();
        host.game(window).addLayer(std::move(viewLayer));
        host.game(window).addLayer(std::move(panelLayer));
        view->showIdleLook(c.look);
        platform.sleep(20);

        FishingWorker w(WorkerContext{platform, state, masks, panel});
        w.gameWindow = window;
        w.gameDc = platform.dcOf(window);
        w.viewTop = 22;
        w.panelTop = 22;
        w.columnX = c.columnX;
        EXPECT_EQ(w.castIfOwnSpotIdle(), 1);
        EXPECT_EQ(fishingPanel->casts(), 1);

        view->cast(platform.tickCount());
        platform.sleep(20);
        EXPECT_EQ(w.castIfOwnSpotIdle(), 0) << "busy";
        EXPECT_EQ(fishingPanel->casts(), 1);

        // Idle again: the game shows the other look.
        view->release();
        EXPECT_EQ(view->idleLook(), 1 - c.look);
        platform.sleep(20);
        EXPECT_EQ(w.castIfOwnSpotIdle(), 1);
        EXPECT_EQ(fishingPanel->casts(), 2);
        host.close(window);
    }
}

// A window of a team that fishes, with its fishing panel, its team view and
// its bag holding one item.
struct FishingWindow {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{0, 0}, "s", "me");
    ProcessState state;
    FakeDrawPanel gamePanel;     // the game's own font
    FakeDrawPanel programPanel;  // the program's drawing panel
    MessageMasks masks;
    sim::FishingPanelLayer* fishingPanel = nullptr;
    sim::ItemBagLayer* bag = nullptr;

    FishingWindow() {
        sim::GameClient& game = host.game(window);
        game.addLayer(std::make_unique<sim::TeamViewLayer>(gamePanel, 22, std::vector<std::string>{"me"}, 0));
        auto f = std::make_unique<sim::FishingPanelLayer>(22);
        fishingPanel = f.get();
        game.addLayer(std::move(f));
        auto boxes = std::make_unique<sim::MessageBoxLayer>();
        auto b = std::make_unique<sim::ItemBagLayer>(boxes.get());
        bag = b.get();
        bag->setItem(1, 1);
        game.addLayer(std::move(b));
        game.addLayer(std::move(boxes));
        state.cursorSignature.set(kSignature);
        test::addDrivenWindow(state, window, platform.dcOf(window));
        platform.sleep(20);
    }
};

// A hover parks the cursor on a button so that the press that follows is one
// click where the cursor stands. Once the worker has moved the cursor itself
// (the panel opened by aligning it, the bag's item used), that press must
// steer again: a click where the cursor now stands changes nothing.
TEST(ParkedCursor, APressAfterTheWorkerMovedTheCursorSteersAgain) {
    struct Case {
        const char* name;
        std::function<void(FishingWindow&)> before;
        std::function<void(FishingWorker&)> move;
    } cases[] = {
        {"the closed panel opened by aligning it", [](FishingWindow& f) { f.fishingPanel->setOpen(false); },
         [](FishingWorker& w) { EXPECT_EQ(w.locateOwnColumn(), 1); }},
        {"the bag's item used", [](FishingWindow&) {}, [](FishingWorker& w) { EXPECT_EQ(w.useItemFromBag(), 1); }},
        {"the rod cast", [](FishingWindow&) {}, [](FishingWorker& w) { w.castRod(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FishingWindow f;
        f.state.run = std::make_unique<AutomationRun>(f.platform);
        FishingWorker w(WorkerContext{f.platform, f.state, f.masks, f.programPanel});
        w.gameWindow = f.window;
        w.gameDc = f.platform.dcOf(f.window);
        w.workerIndex = 1;
        w.panelTop = 22;
        w.viewTop = 22;
        w.toggleAState = 1;
        w.toggleBState = 3;
        w.selectorState = 5;
        auto& counter = f.state.actionDoneCounters.at(1);
        const auto settle = [&](std::int32_t n) {
            for (int k = 0; k < 200 && counter.load() < n; ++k) f.platform.sleep(50);
        };
        w.hoverActionButton(6);  // parked on the selector's middle button
        settle(1);
        c.before(f);
        c.move(w);
        EXPECT_EQ(w.hoveredType, 0);
        w.pressActionButton(6);
        settle(2);
        f.state.run->stop();
        EXPECT_EQ(counter.load(), 2);
        EXPECT_EQ(f.fishingPanel->selector(), 6) << "the press reached the middle button";
    }
}

}  // namespace
}  // namespace fr
