// The selling run against the simulated selling map: the walk by the overlay
// into the selling spot, Alt+H and F9, the buyer's dialog, window and selling
// panel, the sale of the ten kinds in their order, and the ways the run ends:
// done, no dialog, or stopped.
#include "automation/selling_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/input.h"
#include "game/map_overlay.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/stop.h"
#include "sim/fake_game_host.h"
#include "sim/selling_layers.h"
#include "tests/support/journal_waits.h"
#include "tests/support/key_chords.h"
#include "tests/support/refusing_platform.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};
constexpr int kOther = sim::kOtherGoods;
constexpr int kVkH = 0x48;

// The order of the sale as picture indices (fish k is k - 1): 泥鳅, 沙丁鱼,
// 河虾, 对虾, 小黄鱼, 河蟹, 大黄鱼, 草鱼, 鲫鱼, 毛蟹.
constexpr std::array<int, 10> kSaleOrder{0, 5, 1, 6, 7, 2, 8, 3, 4, 9};

bool inSpot(Point p) {
    return p.x >= 446 && p.x <= 449 && p.y >= 163 && p.y <= 164;
}

// A desktop that notes each search of a selling-panel row (with the window's
// client at the screen's origin) in one trace with what the panel logs.
class TracingPlatform : public testing::RefusingPlatform {
public:
    using RefusingPlatform::RefusingPlatform;
    bool captureScreen(const Rect& r, RawPixels& out) override {
        for (int k = 0; k < 4; ++k)
            if (r.left == 304 && r.top == 133 + 51 * k) note("row " + std::to_string(k));
        return RefusingPlatform::captureScreen(r, out);
    }
    void note(const std::string& line) {
        std::lock_guard<std::mutex> hold(mutex_);
        trace_.push_back(line);
    }
    std::vector<std::string> trace() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return trace_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> trace_;
};

struct SellingWorld {
    explicit SellingWorld(const sim::SellingScene& scene, Point clientOrigin = {0, 0})
        : window(host.addGame(clientOrigin, "s", "n")), dc(platform.dcOf(window)) {
        state.cursorSignature.set(kSignature);
        state.settings.inputMethod = kInputKeyboard;
        layers = sim::addSellingLayers(host.game(window), scene);
        layers.panel->setEventSink([this](const std::string& line) { platform.note(line); });
        platform.advance(50);
    }

    void sell() { sellFish(WorkerContext{platform, state, masks, drawPanel}, window, dc); }
    // The run against a game that may never show what it waits for: false
    // when it is still going after ten minutes of game time.
    bool runToItsEnd() {
        return test::finishesWithin(platform, 600000, [this] { sell(); });
    }
    // The whole run, which must end by itself: one that waits for ever for
    // what the game never shows fails the test instead of hanging it.
    void run() { EXPECT_TRUE(runToItsEnd()) << "still selling after ten minutes of game time"; }
    // Left-button presses whose cursor stood within the box (edges included).
    std::size_t clicksWithin(Point centre, int halfWidth, int halfHeight) {
        std::size_t n = 0;
        for (const auto& e : entries(sim::JournalEntry::Kind::Mouse, kWmLButtonDown))
            n += std::abs(e.cursor.x - centre.x) <= halfWidth && std::abs(e.cursor.y - centre.y) <= halfHeight;
        return n;
    }

    std::vector<sim::JournalEntry> entries(sim::JournalEntry::Kind kind, std::uint32_t message = 0) {
        std::vector<sim::JournalEntry> out;
        for (const auto& e : host.game(window).journal())
            if (e.kind == kind && (message == 0 || e.message == message)) out.push_back(e);
        return out;
    }
    // The pictures the panel sold, in the order of the sales.
    std::vector<int> soldPictures() const {
        std::vector<int> out;
        for (const std::string& line : layers.panel->events()) {
            const auto at = line.find(" picture ");
            if (line.rfind("sold cell", 0) == 0 && at != std::string::npos)
                out.push_back(std::stoi(line.substr(at + 9)));
        }
        return out;
    }

    TracingPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window;
    DeviceContext dc;
    AutomationState state;
    FakeDrawPanel drawPanel;
    MessageMasks masks{};
    sim::SellingLayers layers;
};

sim::SellingScene sceneAt(Point start, std::vector<int> items = {kOther}) {
    sim::SellingScene scene;
    scene.start = start;
    scene.items = std::move(items);
    return scene;
}

// Each key as "down 18" or "up 18", with whether the window had the keyboard.
std::vector<std::string> keyLines(const std::vector<sim::JournalEntry>& keys) {
    std::vector<std::string> out;
    for (const auto& e : keys)
        out.push_back(std::string(e.up ? "up " : "down ") + std::to_string(e.virtualKey) +
                      (e.foreground ? "" : " (background)"));
    return out;
}

const std::vector<std::string> kDisplayKeys{"down 18", "down 72", "up 72", "up 18", "down 120", "up 120"};

TEST(SellingRun, WalksToTheBuyerSellsEveryKindPresentInItsOrderAndClosesPanelAndWindow) {
    // Fish 8 (picture 7) is absent; fish 1, 5 and 3 lie twice; two other goods stay.
    const std::vector<int> items{4, kOther, 0, 9, 0, kOther + 1, 2, 2, 5, kOther, 3, 6, 1, 8, 4};
    SellingWorld w(sceneAt({430, 150}, items));
    w.run();

    EXPECT_TRUE(inSpot(w.layers.walker->position()));
    EXPECT_FALSE(w.layers.overlay->events().empty()) << "the character walked by the overlay";
    EXPECT_FALSE(w.layers.overlay->shown());
    EXPECT_EQ(w.layers.buyer->events(), (std::vector<std::string>{"Alt+H", "F9", "talk"}));
    EXPECT_EQ(w.layers.dialog->events(), (std::vector<std::string>{"option 5"}));

    std::vector<int> expected;
    for (int picture : kSaleOrder)
        expected.insert(expected.end(), static_cast<std::size_t>(std::count(items.begin(), items.end(), picture)),
                        picture);
    EXPECT_EQ(w.soldPictures(), expected);
    EXPECT_EQ(w.layers.panel->items(), (std::vector<int>{kOther, kOther + 1, kOther}));

    const auto panelEvents = w.layers.panel->events();
    ASSERT_GE(panelEvents.size(), 2u);
    EXPECT_EQ(panelEvents[0], "opened at (231,97)");
    EXPECT_EQ(panelEvents[1], "drag (231,97) to (251,117)");
    EXPECT_EQ(panelEvents.back(), "closed");
    EXPECT_FALSE(w.layers.panel->shown());
    EXPECT_EQ(w.layers.window->events(), (std::vector<std::string>{"opened", "opener", "closed"}));
    EXPECT_FALSE(w.layers.window->shown());
    EXPECT_FALSE(w.layers.dialog->shown());

    // Placed on its tile for the run: disabled and topmost.
    EXPECT_FALSE(w.platform.isWindowEnabled(w.window));
    EXPECT_TRUE(w.platform.isTopmost(w.window));
    const auto moves = w.entries(sim::JournalEntry::Kind::Mouse, kWmMouseMove);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front().lParam >> 16, 480u) << "the first move parks the cursor on the bottom edge";
}

// At the spot the keys follow the placement's 100 ms at once; a refused
// foreground switch presses nothing until a switch holds.
TEST(SellingRun, AtTheSpotAltHAndF9FollowAtOnceIntoTheForegroundWindow) {
    for (int refusals : {0, 2}) {
        SCOPED_TRACE(refusals);
        SellingWorld w(sceneAt({447, 164}));
        w.platform.refusals = refusals;
        w.run();
        EXPECT_TRUE(w.layers.overlay->events().empty());
        const auto keys = w.entries(sim::JournalEntry::Kind::Key);
        EXPECT_EQ(keyLines(keys), kDisplayKeys);
        EXPECT_EQ(w.platform.lostKeyCount(), 0);
        ASSERT_EQ(keys.size(), kDisplayKeys.size());
        const auto moves = w.entries(sim::JournalEntry::Kind::Mouse, kWmMouseMove);
        ASSERT_FALSE(moves.empty());
        // A refused switch costs its 100 ms of checks and the 100 ms before the next try.
        EXPECT_EQ(keys[0].time - moves.front().time, 100u + 200u * static_cast<unsigned>(refusals));
        EXPECT_LE(keys[1].time - keys[0].time, 100u) << "Alt held 0 to 100 ms before H";
        EXPECT_EQ(keys[4].time, keys[5].time) << "F9 pressed and released at once";
        EXPECT_EQ(w.layers.buyer->events(), (std::vector<std::string>{"Alt+H", "F9", "talk"}));
        EXPECT_EQ(w.layers.window->events(), (std::vector<std::string>{"opened", "opener", "closed"}));
    }
}

// The keys as the game gets them: Tab, Alt and F9.
constexpr int kTabKey = 0x09;
constexpr int kAltKey = 18;
constexpr int kF9Key = 0x78;

using test::timeBetween;

bool isMove(const sim::JournalEntry& e) {
    return e.kind == sim::JournalEntry::Kind::Mouse && e.message == kWmMouseMove;
}
constexpr auto isTabDown = test::isKey<kTabKey, false>;
constexpr auto isTabUp = test::isKey<kTabKey, true>;
constexpr auto isAltDown = test::isKey<kAltKey, false>;
constexpr auto isF9Up = test::isKey<kF9Key, true>;

// The run's fixed waits, each between two inputs the game gets. One run
// starts a step from the selling spot, so its walk ends long before the
// overlay is closed and the wait for the character takes its three readings,
// 500 ms apart; the other cannot read its coordinates, so each wait for the
// character is one failed reading 500 ms after the first, and it walks on.
TEST(SellingRun, EachFixedWaitOfTheRunFollowsItsEvent) {
    enum Scene { kOneStepAway, kCoordinatesUnreadable, kScenes };
    std::array<std::vector<sim::JournalEntry>, kScenes> journals;
    {
        SellingWorld w(sceneAt({447, 165}));
        w.run();
        ASSERT_TRUE(inSpot(w.layers.walker->position()));
        journals[kOneStepAway] = w.host.game(w.window).journal();
    }
    {
        SellingWorld w(sceneAt({400, 120}));
        w.layers.display->showCoordinates(false);
        EXPECT_FALSE(test::finishesWithin(w.platform, 12000, [&] { w.sell(); })) << "it walks on";
        journals[kCoordinatesUnreadable] = w.host.game(w.window).journal();
    }
    const test::WaitRow<Scene> rows[] = {
        {kOneStepAway, "Tab down opening the overlay", isTabDown, "the move parking the cursor", isMove, 1, 100},
        // The closing's own 100 ms, the three readings, the wait after a walk.
        {kOneStepAway, "Alt down", isAltDown, "Tab up closing the overlay", isTabUp, 2, 100 + 500 + 500 + 1500},
        {kOneStepAway, "the first move steering onto the buyer", isMove, "F9 up", isF9Up, 1, 100},
        // The closing's 100 ms, the failed reading, the wait after a walk.
        {kCoordinatesUnreadable, "Tab down opening the overlay again", isTabDown, "Tab up closing the overlay", isTabUp,
         2, 100 + 500 + 1500},
        {kCoordinatesUnreadable, "Tab down opening the overlay a third time", isTabDown,
         "Tab up closing it the second time", isTabUp, 4, 100 + 500 + 1500},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.step) + " after " + r.follows);
        EXPECT_EQ(timeBetween(journals[r.scene], r.followsIs, r.nth, r.stepIs), std::optional(r.ms));
    }
}

std::string pointText(Point p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// The walk clicks the overlay of the selling map at x 490 to 492 on row 219,
// each walk; the click on the buyer goes exactly to the point one walking
// step (20 pixels a map unit from (320, 240), at most 14 across and 9 up or
// down) from the character towards the map point (447, 169), 3 pixels right.
TEST(SellingRun, TheWalksAndTheBuyerAreClickedOnTheirPoints) {
    {
        SellingWorld w(sceneAt({400, 120}));
        w.layers.display->showCoordinates(false);
        EXPECT_FALSE(test::finishesWithin(w.platform, 15000, [&] { w.sell(); })) << "it walks on";
        const auto downs = w.entries(sim::JournalEntry::Kind::Mouse, kWmLButtonDown);
        EXPECT_GE(downs.size(), 3u);
        for (const auto& e : downs) {
            EXPECT_GE(e.cursor.x, 490);
            EXPECT_LE(e.cursor.x, 492);
            EXPECT_EQ(e.cursor.y, 219);
        }
    }
    struct Case {
        Point start;
        Point click;
    } cases[] = {
        {{447, 164}, {323, 140}},  // a step of (0, 5)
        {{446, 163}, {343, 120}},  // (1, 6)
        {{449, 163}, {283, 120}},  // (-2, 6)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.x) + "," + std::to_string(c.start.y));
        SellingWorld w(sceneAt(c.start));
        w.run();
        const auto downs = w.entries(sim::JournalEntry::Kind::Mouse, kWmLButtonDown);
        ASSERT_FALSE(downs.empty());
        EXPECT_EQ(pointText(downs.front().cursor), pointText(c.click));
        EXPECT_EQ(w.layers.buyer->events(), (std::vector<std::string>{"Alt+H", "F9", "talk"}));
    }
}

TEST(SellingRun, TheSellingSpotIsXFrom446To449AndYFrom163To164) {
    struct Case {
        Point start;
        bool walks;
    } cases[] = {
        {{447, 164}, false}, {{446, 163}, false}, {{449, 164}, false}, {{446, 164}, false},
        {{450, 164}, true},  {{447, 165}, true},  {{445, 163}, true},  {{448, 162}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.x) + "," + std::to_string(c.start.y));
        SellingWorld w(sceneAt(c.start));
        const Point at = walkToSellingSpot(w.platform, w.state, w.window, w.dc);
        EXPECT_TRUE(inSpot(at));
        EXPECT_EQ(at, w.layers.walker->position());
        EXPECT_EQ(!w.layers.overlay->events().empty(), c.walks);
        if (!c.walks) {
            EXPECT_EQ(at, c.start);
        }
    }
}

// Unreadable coordinates count as (0, 0): the walk is made again, each time
// with the input method chosen at that moment.
TEST(SellingRun, UnreadableCoordinatesWalkAgainWithTheInputMethodOfTheMoment) {
    SellingWorld w(sceneAt({400, 120}));
    w.layers.display->showCoordinates(false);
    int clicks = 0;
    w.layers.overlay->setEventSink([&](const std::string& line) {
        if (line.rfind("click map point", 0) != 0) return;
        if (++clicks == 1) w.state.settings.inputMethod = kInputMouse;
        if (clicks == 2) w.layers.display->showCoordinates(true);
    });
    const Point at = walkToSellingSpot(w.platform, w.state, w.window, w.dc);
    EXPECT_TRUE(inSpot(at));
    std::vector<std::string> opens;
    for (const std::string& e : w.layers.overlay->events())
        if (e.rfind("open", 0) == 0 || e.rfind("close", 0) == 0) opens.push_back(e);
    EXPECT_EQ(opens, (std::vector<std::string>{"open by Tab at (46,100)", "close by Tab",
                                               "open by map button at (46,100)", "close by Tab"}));
    EXPECT_EQ(clicks, 2);
}

// Each kind searches the rows from the top; a hit is sold and its row searched
// again, so two stacks in one row both go before the next row; a kind that is
// not there costs one search per row and no click.
TEST(SellingRun, RowSearchesAndSalesFollowWhatThePanelHolds) {
    auto rows = [](int from, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back("row " + std::to_string((from + i) % 4));
        return out;
    };
    auto concat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> sale0{"select cell 0", "sale control", "sold cell 0 picture 0"};
    const std::vector<std::string> sale1{"select cell 1", "sale control", "sold cell 1 picture 0"};
    const std::vector<std::string> sale10{"select cell 10", "sale control", "sold cell 10 picture 0"};
    struct Case {
        const char* name;
        std::vector<int> items;
        std::vector<std::string> trace;
    } cases[] = {
        {"no fish", {kOther, kOther + 1, kOther}, rows(0, 40)},
        {"two of 泥鳅 in row 0, one in row 2",
         {0, kOther, 0, kOther, kOther, kOther, kOther, kOther, kOther, kOther, kOther, kOther, 0},
         concat(concat(concat(concat(concat(concat(concat({"row 0"}, sale0), {"row 0"}), sale1), rows(0, 3)), sale10),
                       rows(2, 2)),
                rows(0, 36))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SellingWorld w(sceneAt({447, 164}, c.items));
        w.run();
        std::vector<std::string> trace;
        bool selling = false;
        for (const std::string& line : w.platform.trace()) {
            if (line == "closed") break;
            if (selling) trace.push_back(line);
            if (line.rfind("drag", 0) == 0) selling = true;
        }
        EXPECT_EQ(trace, c.trace);
    }
}

// A dialog that never comes, or comes after the fiftieth poll, 5.2 s after
// the click's button went down, is not waited for.
TEST(SellingRun, WithoutTheBuyersDialogTheRunEndsAfterFiveSecondsHavingOpenedNothing) {
    for (const std::optional<std::uint32_t> dialogAfterMs : {std::optional<std::uint32_t>{}, std::optional(5200u)}) {
        SCOPED_TRACE(dialogAfterMs ? "after 5.2 s" : "never");
        sim::SellingScene scene = sceneAt({448, 163}, {0, 1, 2});
        scene.dialogOpens = dialogAfterMs.has_value();
        scene.dialogAfterMs = dialogAfterMs.value_or(0);
        SellingWorld w(scene);
        w.run();
        EXPECT_EQ(w.layers.buyer->events(),
                  (std::vector<std::string>{"Alt+H", "F9", dialogAfterMs ? "talk" : "talk: no dialog"}));
        const auto downs = w.entries(sim::JournalEntry::Kind::Mouse, kWmLButtonDown);
        const auto ups = w.entries(sim::JournalEntry::Kind::Mouse, kWmLButtonUp);
        ASSERT_EQ(downs.size(), 1u) << "the click on the buyer, and no other";
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(w.platform.tickCount() - ups[0].time, 120u + 5000u) << "the click's 120 ms, then 50 polls of 100 ms";
        EXPECT_TRUE(w.layers.dialog->events().empty());
        EXPECT_TRUE(w.layers.window->events().empty());
        EXPECT_TRUE(w.layers.panel->events().empty());
        EXPECT_EQ(w.layers.panel->items(), (std::vector<int>{0, 1, 2}));
    }
}

// The game takes its time to show the buyer's dialog, window and panel. Each
// is waited for as long as the run's polls reach: the dialog up to the
// fiftieth poll after the click on the buyer; the window up to the tenth
// poll, 250 ms apart, after option 5 (its button goes down at t, the dialog
// is gone at t + 300, the last poll is at t + 2550), else option 5 is chosen
// again, which with no dialog left is the click at (300, 313); the panel up
// to the twentieth poll after the opener, else the opener is clicked again
// (where the panel, opened meanwhile, now lies).
TEST(SellingRun, TheBuyersDialogWindowAndPanelAreWaitedForAsLongAsThePollsReach) {
    struct Case {
        const char* what;
        std::uint32_t dialogAfterMs, windowAfterMs, panelAfterMs;
        std::vector<std::string> window;
        // The opener and the anchored panel's second sale control share
        // this place: one click is the sale's.
        std::size_t clicksAtTheOpener;
    } cases[] = {
        {"the dialog 5.1 s after the click", 5100, 600, 500, {"opened", "opener", "closed"}, 2},
        {"the window at the tenth poll", 1200, 2550, 500, {"opened", "opener", "closed"}, 2},
        {"the window after the tenth poll", 1200, 2600, 500, {"opened", "click at (300,313)", "opener", "closed"}, 2},
        {"the panel at the twentieth poll", 1200, 600, 2100, {"opened", "opener", "closed"}, 2},
        {"the panel after the twentieth poll", 1200, 600, 2200, {"opened", "opener", "closed"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SellingScene scene = sceneAt({447, 164}, {kOther, 0});
        scene.dialogAfterMs = c.dialogAfterMs;
        scene.windowAfterMs = c.windowAfterMs;
        scene.panelAfterMs = c.panelAfterMs;
        SellingWorld w(scene);
        ASSERT_TRUE(w.runToItsEnd());
        EXPECT_EQ(w.layers.dialog->events(), (std::vector<std::string>{"option 5"}));
        EXPECT_EQ(w.layers.window->events(), c.window);
        EXPECT_EQ(w.clicksWithin({250, 357}, 15, 4), c.clicksAtTheOpener);
        EXPECT_EQ(w.soldPictures(), std::vector<int>{0});
        EXPECT_FALSE(w.layers.panel->shown());
    }
}

// Every click of the run lands in the game's box even where the game shows
// its cursor at a corner of the box the run steers into: the hover on the
// buyer's text (43 x 4 around (119, 310)), which lights the dialog's
// markers; the panel's opener (15 x 4 around (250, 357)); the window's close
// point (3 x 3 around (442, 105)). A cursor shown a pixel past a corner on
// one axis is steered in before the click. The click on the buyer goes to
// the exact point one step towards it, 3 pixels right; its figure is 3 pixels
// wide.
TEST(SellingRun, EveryClickLandsInTheGamesBoxWithTheCursorAtItsCorner) {
    struct Case {
        Point offset;
        // A cursor shown 43 pixels left of the mouse is beyond the steering's
        // reach near the right edge (the panel's close point at x 555 starts
        // 40 pixels further in): that one holds until the panel opens.
        bool untilThePanel;
    } cases[] = {
        // At the corners.
        {{43, 4}, false},
        {{-43, -4}, true},
        {{15, 4}, false},
        {{-15, -4}, false},
        {{3, 3}, false},
        {{-3, -3}, false},
        // A pixel past on one axis: the hover's x and y, the opener's x and
        // y, the close point's x and y.
        {{44, 4}, false},
        {{43, 5}, false},
        {{16, 4}, false},
        {{15, 5}, false},
        {{4, 3}, false},
        {{3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        SellingWorld w(sceneAt({446, 163}, {kOther, 0}));
        sim::GameClient& game = w.host.game(w.window);
        game.setCursorOffset(c.offset);
        std::atomic<bool> panelOpened{false};
        w.layers.panel->setEventSink([&](const std::string& line) {
            if (line.rfind("opened", 0) == 0) panelOpened = true;
        });
        const int listener = w.platform.onTimeAdvance([&](std::uint32_t) {
            if (c.untilThePanel && panelOpened) game.setCursorOffset({0, 0});
        });
        EXPECT_TRUE(w.runToItsEnd());
        w.platform.removeTimeListener(listener);
        EXPECT_EQ(w.layers.buyer->events(), (std::vector<std::string>{"Alt+H", "F9", "talk"}));
        EXPECT_EQ(w.layers.dialog->events(), (std::vector<std::string>{"option 5"}));
        EXPECT_EQ(w.layers.window->events(), (std::vector<std::string>{"opened", "opener", "closed"}));
        EXPECT_EQ(w.soldPictures(), std::vector<int>{0});
        EXPECT_FALSE(w.layers.panel->shown());
    }
}

// A stop at any step unwinds the run at once: no more fake time passes, and
// no key or button is left held. A step the run never reaches fails its row
// after ten minutes of game time.
TEST(SellingRun, AStopUnwindsTheRunAtOnceLeavingNothingHeld) {
    struct Case {
        const char* step;
        enum class At { WalkClick, AltDown, WindowOpened, FirstSale } at;
    };
    using At = Case::At;
    const Case cases[] = {
        {"the click on the overlay", At::WalkClick},
        {"Alt down", At::AltDown},
        {"the buyer's window opened", At::WindowOpened},
        {"the first sale", At::FirstSale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SellingWorld w(sceneAt({430, 150}, {0, 0, 5, 9}));
        StopSource run;  // the run the selling is bound to
        std::optional<std::uint32_t> stoppedAt;
        auto stopOnce = [&] {
            if (stoppedAt) return;
            stoppedAt = w.platform.tickCount();
            run.requestStop();
        };
        auto stopOn = [&](const char* prefix) {
            return [&stopOnce, prefix](const std::string& line) {
                if (line.rfind(prefix, 0) == 0) stopOnce();
            };
        };
        switch (c.at) {
            case At::WalkClick:
                w.layers.overlay->setEventSink(stopOn("click map point"));
                break;
            case At::AltDown:
                w.host.game(w.window).setJournalSink([&](const sim::JournalEntry& e) {
                    if (e.kind == sim::JournalEntry::Kind::Key && e.virtualKey == kVkAlt && !e.up) stopOnce();
                });
                break;
            case At::WindowOpened:
                w.layers.window->setEventSink(stopOn("opened"));
                break;
            case At::FirstSale:
                w.layers.panel->setEventSink(stopOn("sold"));
                break;
        }
        const bool endedByItself = test::finishesWithin(w.platform, 600000, [&] {
            run = *currentRun();
            w.sell();
        });
        w.host.game(w.window).setJournalSink(nullptr);
        EXPECT_FALSE(endedByItself) << "the run ended without reaching the step";
        ASSERT_TRUE(stoppedAt.has_value()) << "the step never came: still selling after ten minutes of game time";
        EXPECT_EQ(w.platform.tickCount(), *stoppedAt);
        const auto journal = w.host.game(w.window).journal();
        for (int vk : {kVkAlt, kVkH, kVkTab}) {
            const auto count = [&](bool up) {
                return std::count_if(journal.begin(), journal.end(), [&](const auto& e) {
                    return e.kind == sim::JournalEntry::Kind::Key && e.virtualKey == vk && e.up == up;
                });
            };
            EXPECT_EQ(count(false), count(true)) << "key " << vk;
        }
        EXPECT_EQ(w.entries(sim::JournalEntry::Kind::Mouse, kWmLButtonDown).size(),
                  w.entries(sim::JournalEntry::Kind::Mouse, kWmLButtonUp).size());
    }
}

// A selling run shares the keyboard with the other windows of its run, each
// on its worker thread: another that sells at the same moment, or another
// whose worker types chord after chord. Placing the selling window activates
// it, and its keys go to the foreground window: neither may fall inside the
// other's chord, nor the other's keys inside its own. A run that never ends
// fails its window's row after ten minutes of game time.
TEST(SellingRun, TwoWindowsSellAtOnceWithoutMixingTheirKeys) {
    struct Case {
        const char* other;
        bool sells;  // else it types
    } cases[] = {
        {"the other window sells too", true},
        {"the other window's worker types chord after chord", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        TracingPlatform platform{Size{1920, 1080}};
        sim::FakeGameHost host{platform};
        AutomationState state;
        state.cursorSignature.set(kSignature);
        state.settings.inputMethod = kInputKeyboard;
        FakeDrawPanel drawPanel;
        MessageMasks masks{};
        const std::vector<int> items{0, kOther, 3, 3};
        const std::array<WindowHandle, 2> windows{host.addGame({0, 0}, "s", "a"), host.addGame({640, 0}, "s", "b")};
        const std::size_t sellers = c.sells ? 2 : 1;
        std::array<sim::SellingLayers, 2> layers;
        // At the spot: the keys are due at once.
        for (std::size_t i = 0; i < sellers; ++i)
            layers[i] = sim::addSellingLayers(host.game(windows[i]), sceneAt({447, 164}, items));
        platform.advance(50);

        test::ChordTypist typist(platform, state.inputLock, [&] { return platform.messageBoxes().size(); });
        StopSource typing;
        std::vector<std::thread> threads;
        if (!c.sells) {
            threads.push_back(platform.startThread([&] {
                RunBinding bind(typing);
                try {
                    typist.type(windows[1]);
                } catch (const RunStopped&) {
                }
            }));
        }
        // The sellers begin at the same fake moment (the test's thread keeps
        // the clock's turn until it waits for them), the typist inside a chord.
        std::array<std::atomic<bool>, 2> ended{};
        for (std::size_t i = 0; i < sellers; ++i) {
            threads.push_back(platform.startThread([&, i] {
                ended[i] = test::finishesWithin(platform, 600000, [&] {
                    while (!c.sells && !typist.inChord()) platform.sleep(1);
                    sellFish(WorkerContext{platform, state, masks, drawPanel}, windows[i], platform.dcOf(windows[i]));
                });
                typing.requestStop();
            }));
        }
        for (std::thread& t : threads) platform.joinThread(t);

        for (std::size_t i = 0; i < sellers; ++i) {
            SCOPED_TRACE(i == 0 ? "window a" : "window b");
            EXPECT_TRUE(ended[i].load()) << "still selling after ten minutes of game time";
            std::vector<sim::JournalEntry> keys;
            for (const auto& e : host.game(windows[i]).journal())
                if (e.kind == sim::JournalEntry::Kind::Key) keys.push_back(e);
            EXPECT_EQ(keyLines(keys), kDisplayKeys);
            EXPECT_EQ(layers[i].panel->items(), (std::vector<int>{kOther}));
            EXPECT_EQ(layers[i].window->events(), (std::vector<std::string>{"opened", "opener", "closed"}));
            EXPECT_TRUE(inSpot(layers[i].walker->position()));
        }
        if (!c.sells) {
            const auto chords = typist.chords();
            EXPECT_GT(chords.size(), 10u) << "the other worker typed throughout";
            EXPECT_TRUE(test::noChordLostTheForeground(chords));
            for (const auto& e : host.game(windows[1]).journal())
                EXPECT_TRUE(e.kind != sim::JournalEntry::Kind::Key || e.foreground)
                    << "a chord's key in the background";
        }
        EXPECT_EQ(platform.lostKeyCount(), 0);
    }
}

}  // namespace
}  // namespace fr
