// The worker's own column and the fishing panel's place, against the
// simulated fishing panel and team view; and the message boxes a worker shows
// without waiting.
#include "automation/own_column.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/async_message.h"
#include "automation/fishing_worker.h"
#include "game/bitmap_search.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/lock.h"
#include "platform/stop.h"
#include "shell/process_state.h"
#include "sim/fake_game_host.h"
#include "sim/fishing_layers.h"
#include "sim/panel_scenario.h"
#include "tests/support/box_over_window.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};
constexpr std::uint32_t kLeftDown = 0x201;
constexpr std::uint32_t kLeftUp = 0x202;
constexpr std::uint32_t kMouseMove = 0x200;

// A desktop that keeps the asynchronous boxes it was asked to show, with the
// time each came up, and when the screen was read where.
class BoxRecordingPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    struct Box {
        std::string text, caption;
        std::uint32_t flags;
        std::uint32_t at = 0;
        WindowHandle over = 0;
        Rect overRect;
        Rect rect;  // where it came up
    };
    struct Read {
        std::uint32_t at;
        Rect rect;  // a capture's, or the one pixel read
    };
    void showMessageBoxAsync(const std::string& text, const std::string& caption, std::uint32_t flags,
                             WindowHandle over) override {
        const Rect overRect = rectUnderBox(over);
        const Rect rect = boxRectOver(over);
        std::lock_guard<std::mutex> hold(mutex_);
        boxes.push_back({text, caption, flags, tickCount(), over, overRect, rect});
    }
    bool captureScreen(const Rect& screenRect, RawPixels& out) override {
        record(screenRect);
        return FakePlatform::captureScreen(screenRect, out);
    }
    ColorRef getPixel(DeviceContext dc, int x, int y) override {
        record(Rect{x, y, x + 1, y + 1});
        return FakePlatform::getPixel(dc, x, y);
    }
    std::vector<Read> reads() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return reads_;
    }
    std::vector<Box> boxes;

private:
    void record(const Rect& r) {
        std::lock_guard<std::mutex> hold(mutex_);
        reads_.push_back({tickCount(), r});
    }
    mutable std::mutex mutex_;
    std::vector<Read> reads_;
};

TEST(AsyncMessageBlock, SplitsAsGbkIntoTextFlagsAndCaption) {
    struct Case {
        std::string block;
        std::string text;
        std::uint32_t flags;
        std::string caption;
    } cases[] = {
        {"hello`0`cap", "hello", kMbTaskModal, "cap"},
        {"hello`4096`cap", "hello", 4096, "cap"},  // system-modal stays without task-modal
        {"hello`0`", "hello", kMbTaskModal, ""},   // an empty part after the last separator is dropped
        {"hello", "hello", kMbTaskModal, ""},      // missing parts are empty
        // A double-byte character whose second byte is the back-quote is kept whole.
        {"a\x81`b`64`cap", "a\x81`b", 64 | kMbTaskModal, "cap"},
        // A back-quote of the message's own ends the shown text; the rest is read as flags and caption.
        {"one`two`3`cap", "one", kMbTaskModal, "3"},
    };
    for (const Case& c : cases) {
        const AsyncMessage m = readAsyncMessageBlock(c.block);
        EXPECT_EQ(m.text, c.text) << c.block;
        EXPECT_EQ(m.flags, c.flags) << c.block;
        EXPECT_EQ(m.caption, c.caption) << c.block;
    }
    EXPECT_EQ(buildAsyncMessageBlock("t", 0, "c"), "t`0`c");
}

TEST(AsyncMessageBlock, ShownOnItsOwnWithTheDefaultCaptionUnlessGiven) {
    BoxRecordingPlatform p;
    const std::string caption = "c";
    showMessageAsync(p, "first", 0);
    showMessageAsync(p, "second", 0, &caption);
    ASSERT_EQ(p.boxes.size(), 2u) << "two calls, two boxes open at once";
    EXPECT_EQ(p.boxes[0].caption, "\xCC\xE1\xCA\xBE\xA3\xBA");  // 提示：
    EXPECT_EQ(p.boxes[0].flags, kMbTaskModal);
    EXPECT_EQ(p.boxes[1].text, "second");
    EXPECT_EQ(p.boxes[1].caption, "c");
}

TEST(CaptureColourMask, BottomRowFirstWithinTheTolerance) {
    FakePlatform p;
    const WindowHandle w = p.addWindow({0, 0}, {640, 480}, rgb(255, 255, 255));
    p.window(w).setPixel(10, 20, rgb(1, 0, 0));  // (blue, green, red) = (0, 0, 1)
    p.window(w).setPixel(11, 21, rgb(0, 0, 0));
    const DeviceContext dc = p.dcOf(w);
    EXPECT_EQ(captureColourMask(p, dc, 10, 20, 2, 2, 0, 0), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(captureColourMask(p, dc, 10, 20, 2, 2, 0, 1), (std::vector<std::uint8_t>{0, 1, 1, 0}));
}

// One game window of a team: the fishing panel and the team view.
struct ColumnFixture : ::testing::Test {
    BoxRecordingPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    FakeDrawPanel simPanel;  // the game's own font, for the simulator
    FakeDrawPanel panel;     // the program's drawing panel
    ProcessState state;
    MessageMasks masks;
    WindowHandle window = 0;
    sim::FishingPanelLayer* fishingPanel = nullptr;
    sim::TeamViewLayer* view = nullptr;

    void makeWindow(const std::string& name, std::vector<std::string> team, int ownColumn, int panelTop = 22) {
        window = host.addGame(Point{0, 0}, "s", name);
        auto p = std::make_unique<sim::FishingPanelLayer>(panelTop);
        fishingPanel = p.get();
        auto v = std::make_unique<sim::TeamViewLayer>(simPanel, 22, std::move(team), ownColumn);
        view = v.get();
        host.game(window).addLayer(std::move(v));
        host.game(window).addLayer(std::move(p));
        state.cursorSignature.set(kSignature);
    }
    std::unique_ptr<FishingWorker> worker() {
        auto w = std::make_unique<FishingWorker>(WorkerContext{platform, state, masks, panel});
        w->gameWindow = window;
        w->gameDc = platform.dcOf(window);
        w->panelTop = 22;
        w->viewTop = 22;
        return w;
    }
    std::vector<sim::JournalEntry> buttons(std::uint32_t message) {
        std::vector<sim::JournalEntry> out;
        for (const auto& e : host.game(window).journal())
            if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == message) out.push_back(e);
        return out;
    }
};

TEST_F(ColumnFixture, TheNameIsFoundInItsCellInPureBlackAndTheLeftmostWins) {
    struct Case {
        std::string name;
        std::vector<std::string> team;
        std::int32_t columnX;  // 0: not found
        int inkOff = 0;        // how far off black (every channel) the game draws the names
    } cases[] = {
        {"me", {"ab", "cd", "me", "ef"}, 266},
        {"me", {"ab", "me", "me"}, 139},
        {"abcde", {"abcde"}, 12},                           // 5 bytes: drawn with 7 spaces after it
        {"abcdefghijklmn", {"xy", "abcdefghijklmn"}, 139},  // 14 bytes: drawn unpadded
        {"me", {"ab", "me"}, 0, 1},                         // one off black is no name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ", " + std::to_string(c.inkOff) + " off black");
        makeWindow(c.name, c.team, 0);
        view->shadeNames(c.inkOff);
        auto w = worker();
        const std::uint32_t before = platform.tickCount();
        const std::size_t boxes = platform.boxes.size();
        if (c.columnX == 0) {
            EXPECT_EQ(w->locateOwnColumn(), 0);
            EXPECT_EQ(platform.boxes.size(), boxes + 1) << "the warning";
            continue;
        }
        ASSERT_EQ(w->locateOwnColumn(), 1);
        EXPECT_EQ(w->columnX, c.columnX);
        const std::uint32_t after = platform.tickCount();
        const auto base = static_cast<std::uint32_t>(w->regroupBaseTick);
        EXPECT_GE(base, before + 60000);
        EXPECT_LE(base, after + 60000);
        EXPECT_TRUE(buttons(kLeftDown).empty()) << "a panel in place is neither opened nor dragged";
        EXPECT_EQ(platform.boxes.size(), boxes);
    }
}

TEST_F(ColumnFixture, TheNameIsPaddedToTwelveBytesAndNoFurther) {
    // A mate's cell that shows the own name and more: it is taken only when
    // the drawn mask ends before the extra ink.
    struct Case {
        const char* why;
        std::string name;
        std::vector<std::string> team;  // the own name second
        std::int32_t columnX;
    } cases[] = {
        {"the padding of 2 bytes must be blank", "ab", {"abcd", "ab"}, 139},
        {"the twelfth byte is padding too", "abcdefghijk", {"abcdefghijkl", "abcdefghijk"}, 139},
        {"a 12-byte name is not padded: a thirteenth byte is never looked at",
         "abcdefghijkl",
         {"abcdefghijklm", "abcdefghijkl"},
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        makeWindow(c.name, c.team, 1);
        auto w = worker();
        ASSERT_EQ(w->locateOwnColumn(), 1);
        EXPECT_EQ(w->columnX, c.columnX);
    }
}

TEST_F(ColumnFixture, ACoveredViewWarnsWithoutWaitingAndAnEmptyNameSaysNothing) {
    makeWindow("me", {"me"}, 0);
    view->cover(true);
    auto w = worker();
    EXPECT_EQ(w->locateOwnColumn(), 0);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text,
              "\xCE\xDE\xB7\xA8\xCA\xB6\xB1\xF0\xBD\xC7\xC9\xAB\xA1\xBE"
              "me"
              "\xA1\xBF\xB4\xB0\xBF\xDA\xB5\xC4\xB5\xF6\xD3\xE3\xCE\xBB\xD6\xC3\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE9"
              "\xB5\xF6\xD3\xE3\xB4\xB0\xBF\xDA\xCA\xC7\xB7\xF1\xB1\xBB\xB5\xB2\xD7\xA1\xC1\xCB\xA1\xA3");
    EXPECT_EQ(platform.boxes[0].caption, "\xCC\xE1\xCA\xBE\xA3\xBA");
    EXPECT_TRUE(test::cameUpOver(platform.boxes[0], window));

    platform.boxes.clear();
    makeWindow("", {"me"}, 0);
    auto empty = worker();
    EXPECT_EQ(empty->locateOwnColumn(), 0);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(ColumnFixture, ADisplacedPanelIsDraggedByItsTitleToTheStandardPlace) {
    makeWindow("me", {"me"}, 0);
    fishingPanel->placeStrip(Point{420, 190});
    alignFishingPanel(platform, state, window, platform.dcOf(window), 22);
    EXPECT_EQ(fishingPanel->stripAt(), (Point{400, 183}));
    // The strip was not at its place, so the opening point was clicked first;
    // the last press and release are the drag.
    const auto downs = buttons(kLeftDown);
    const auto ups = buttons(kLeftUp);
    ASSERT_GE(downs.size(), 2u);
    ASSERT_GE(ups.size(), 2u);
    const Point grab = downs.back().cursor;
    const int d = grab.x - 420;
    EXPECT_GE(d, 10);
    EXPECT_LE(d, 20);
    EXPECT_EQ(grab.y, 190 - d) << "d right of and above the strip's first pixel";
    EXPECT_EQ(ups.back().cursor, (Point{400 + d, 183 - d})) << "the same offset from the standard place";
}

// A closed panel that opens out of its place: opened, looked for in its place
// ten times, found further off and dragged home, then the name cells read.
TEST_F(ColumnFixture, TheSearchOpeningAndDragKeepTheirWaits) {
    makeWindow("me", {"me"}, 0);
    fishingPanel->setOpen(false);
    fishingPanel->placeStrip(Point{420, 190});
    auto w = worker();
    platform.sleep(20);
    const std::size_t readsBefore = platform.reads().size();
    const std::uint32_t called = platform.tickCount();
    ASSERT_EQ(w->locateOwnColumn(), 1);
    ASSERT_EQ(fishingPanel->stripAt(), (Point{400, 183}));

    const Rect inPlace{400, 183, 504, 184};
    const Rect withinReach{300, 83, 604, 284};
    const auto reads = platform.reads();
    std::vector<std::uint32_t> placeLooks, reachLooks;
    std::uint32_t firstCellRead = 0;
    for (std::size_t k = readsBefore; k < reads.size(); ++k) {
        const auto& r = reads[k];
        if (r.rect == inPlace) placeLooks.push_back(r.at);
        if (r.rect == withinReach) reachLooks.push_back(r.at);
        if (firstCellRead == 0 && r.rect.height() == 1 && r.rect.top >= 358) firstCellRead = r.at;
    }
    const auto ups = buttons(kLeftUp);
    ASSERT_EQ(ups.size(), 2u) << "the opening click and the drop";
    // The first move after the drop's release.
    std::uint32_t parkMove = 0;
    int upsSeen = 0;
    for (const auto& e : host.game(window).journal()) {
        if (e.kind != sim::JournalEntry::Kind::Mouse) continue;
        if (e.message == kLeftUp) ++upsSeen;
        if (upsSeen == 2 && e.message == kMouseMove) {
            parkMove = e.time;
            break;
        }
    }
    ASSERT_EQ(placeLooks.size(), 11u) << "one look before the opening, ten after it";
    ASSERT_EQ(reachLooks.size(), 2u) << "found off its place, then found in it";
    ASSERT_NE(parkMove, 0u);
    ASSERT_NE(firstCellRead, 0u);

    const std::map<std::string, std::uint32_t> at{
        {"called", called},
        {"first look in place", placeLooks[0]},
        {"opening click released", ups[0].time},
        {"first look after the opening", placeLooks[1]},
        {"first look within reach", reachLooks[0]},
        {"move after the drop", parkMove},
        {"look within reach after the drag", reachLooks[1]},
        {"first name cell read", firstCellRead},
    };
    struct Wait {
        const char* step;
        const char* after;
        const char* event;
        std::uint32_t ms;
    } waits[] = {
        {"the search waits before aligning", "called", "first look in place", 100},
        {"the click returns 120 after its release, then the panel is looked for", "opening click released",
         "first look after the opening", 120},
        {"ten looks in place, each followed by 100, before looking within reach", "opening click released",
         "first look within reach", 120 + 10 * 100},
        {"after the move that follows the drop, 100 before looking again", "move after the drop",
         "look within reach after the drag", 100},
        {"the drawn name is compared 500 after the panel was found in place", "look within reach after the drag",
         "first name cell read", 500},
    };
    for (const Wait& wait : waits) EXPECT_EQ(at.at(wait.event) - at.at(wait.after), wait.ms) << wait.step;
    for (std::size_t k = 2; k < placeLooks.size(); ++k)
        EXPECT_EQ(placeLooks[k] - placeLooks[k - 1], 100u) << "look " << k;
}

// The strip as the game may draw it, a channel value or two off: found
// within 2 per channel, never with 3 off, in its place and within reach.
TEST_F(ColumnFixture, TheStripIsFoundWithinTwoPerChannelAndNoFurther) {
    struct Case {
        Point stripAt;
        int shade;
        bool aligned;
    } cases[] = {
        {{400, 183}, 1, true}, {{400, 183}, 2, true}, {{400, 183}, 3, false},
        {{420, 190}, 1, true}, {{420, 190}, 2, true}, {{420, 190}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "strip at (" << c.stripAt.x << ", " << c.stripAt.y << "), " << c.shade << " off");
        makeWindow("me", {"me"}, 0);
        fishingPanel->placeStrip(c.stripAt);
        fishingPanel->shadeStrip(c.shade);
        platform.sleep(20);
        // A strip never found is reopened and looked for without end.
        const bool aligned = test::finishesWithin(
            platform, 10000, [&] { alignFishingPanel(platform, state, window, platform.dcOf(window), 22); });
        EXPECT_EQ(aligned, c.aligned);
        const bool inPlace = c.stripAt == Point{400, 183};
        EXPECT_EQ(fishingPanel->stripAt(), (c.aligned ? Point{400, 183} : c.stripAt));
        // In its place and found there, it is neither opened nor dragged.
        if (inPlace && c.aligned) {
            EXPECT_TRUE(buttons(kLeftDown).empty());
        } else {
            EXPECT_FALSE(buttons(kLeftDown).empty());
        }
    }
}

// A stop that cuts the drag of the panel: the button it pressed is let go
// in the game, whether the stop comes as it presses or while it moves.
TEST_F(ColumnFixture, AStopDuringTheDragLeavesTheButtonUp) {
    struct Case {
        const char* when;
        std::uint32_t stopAt;  // the message, sent after the drag's press, on which the stop comes
    } cases[] = {{"as the button goes down", kLeftDown}, {"while the cursor is steered to the drop", kMouseMove}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        makeWindow("me", {"me"}, 0);
        fishingPanel->placeStrip(Point{420, 190});
        platform.sleep(20);
        StopSource run;
        RunBinding bind(run);
        int downs = 0;
        FakeWindow& fw = platform.window(window);
        const auto inner = fw.onMouseMessage;
        fw.onMouseMessage = [&](std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
            inner(m, wp, lp);
            if (m == kLeftDown) ++downs;
            // The first press is the opening click, the second the drag's.
            if (downs == 2 && m == c.stopAt) run.requestStop();
        };
        EXPECT_THROW(alignFishingPanel(platform, state, window, platform.dcOf(window), 22), RunStopped);
        fw.onMouseMessage = inner;
        ASSERT_EQ(downs, 2);
        std::uint32_t last = 0;
        for (const auto& e : host.game(window).journal())
            if (e.message == kLeftDown || e.message == kLeftUp) last = e.message;
        EXPECT_EQ(last, kLeftUp) << "the button is up in the game";
        EXPECT_EQ(buttons(kLeftUp).size(), 2u);
    }
}

// Another worker's Alt chord holds the input lock over the moment the name
// is not found: the warning box takes the foreground as it comes up, so it
// comes only once the chord is over.
TEST_F(ColumnFixture, TheWarningComesUpOnlyBetweenOtherWorkersKeyChords) {
    makeWindow("me", {"me"}, 0);
    view->cover(true);
    auto w = worker();
    std::atomic<std::uint32_t> chordEnd{0};
    const std::uint32_t begun = platform.tickCount();
    std::thread chord = platform.startThread([&] {
        std::lock_guard<Lock> hold(state.inputLock);
        platform.sleep(2000);
        chordEnd = platform.tickCount();
    });
    EXPECT_EQ(w->locateOwnColumn(), 0);
    platform.joinThread(chord);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(chordEnd.load(), begun + 2000);
    EXPECT_GE(platform.boxes[0].at, chordEnd.load()) << "the box came up inside the chord";
}

TEST_F(ColumnFixture, AClosedPanelIsOpenedAtItsOpeningPoint) {
    struct Case {
        std::int32_t panelTop;
        int top, bottom;  // the opening point's y range
    } cases[] = {{22, 36, 42}, {1, 125, 131}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelTop);
        makeWindow("me", {"me"}, 0, c.panelTop);
        fishingPanel->setOpen(false);
        platform.sleep(20);
        // A click the game does not take would reopen it for ever.
        StopSource run;
        RunBinding bind(run);
        const std::uint32_t giveUp = platform.tickCount() + 10000;
        const int listener = platform.onTimeAdvance([&](std::uint32_t now) {
            if (static_cast<std::int32_t>(now - giveUp) >= 0) run.requestStop();
        });
        EXPECT_NO_THROW(alignFishingPanel(platform, state, window, platform.dcOf(window), c.panelTop));
        platform.removeTimeListener(listener);
        EXPECT_TRUE(fishingPanel->open());
        const auto downs = buttons(kLeftDown);
        ASSERT_EQ(downs.size(), 1u);
        // The point drawn in its range, the cursor steered within 3 of it.
        EXPECT_GE(downs[0].cursor.x, 562 - 3);
        EXPECT_LE(downs[0].cursor.x, 568 + 3);
        EXPECT_GE(downs[0].cursor.y, c.top - 3);
        EXPECT_LE(downs[0].cursor.y, c.bottom + 3);
    }
}

}  // namespace
}  // namespace fr

namespace fr {
namespace {

// gamesim's "panel" scenario as the program sees it on the fake desktop.
TEST(PanelScenario, EveryWindowShowsItsFishingPanelAndTheTeamsNames) {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    FakeDrawPanel simPanel;
    FakeDrawPanel panel;
    ProcessState state;
    state.cursorSignature.set(kSignature);
    const MessageMasks masks;
    for (int i = 0; i < sim::kPanelSceneCount; ++i) {
        SCOPED_TRACE(i);
        const WindowHandle w = host.addGame(Point{0, 0}, "s", sim::panelSceneNames()[static_cast<std::size_t>(i)],
                                            std::to_string(1000 + i));
        sim::addPanelLayers(host.game(w), simPanel, i, nullptr);
        FishingWorker worker(WorkerContext{platform, state, masks, panel});
        worker.gameWindow = w;
        worker.gameDc = platform.dcOf(w);
        ASSERT_TRUE(findFishingPanel(platform, worker.gameDc, worker.viewTop, worker.panelTop));
        EXPECT_EQ(worker.panelTop, 22);
        const sim::PanelScene& scene = sim::panelScene(i);
        std::int32_t found = -1;
        ASSERT_TRUE(test::finishesWithin(platform, 60000, [&] { found = worker.locateOwnColumn(); }))
            << "the panel never stood in its place";
        EXPECT_EQ(found, scene.viewCovered ? 0 : 1);
        if (!scene.viewCovered) {
            EXPECT_EQ(worker.columnX, 12 + 127 * i);
        }
        EXPECT_EQ(worker.toggleAState, scene.toggleA);
        EXPECT_EQ(worker.toggleBState, scene.toggleB);
        EXPECT_EQ(worker.selectorState, scene.selector);
    }
}

}  // namespace
}  // namespace fr
