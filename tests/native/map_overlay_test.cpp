// The map overlay and walking against the simulated game world: the overlay
// is found only by its pixels, opened by the map button or Tab, dragged by
// its strip, and a click on it makes the character walk while the coordinate
// display follows.
#include "game/map_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/cursor_steering.h"
#include "game/input.h"
#include "platform/stop.h"
#include "sim/fake_game_host.h"
#include "sim/world_layers.h"
#include "tests/support/refusing_platform.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

// The same six bytes are stored as the state's cursor signature and passed directly to
// moveCursorTo below.
constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};

using testing::RefusingPlatform;

// Builds the simulated world for one map: a coordinate display, a walker that reports to it, and
// an overlay that hands clicks to the walker. It then exposes journal counts and a pixel check of
// the overlay's strip.
class OverlayTest : public ::testing::Test {
protected:
    explicit OverlayTest(MapId m = 5) : map(m) {
        state.cursorSignature.set(kSignature);
        // The display and the walker both start from (20,5); the walker is given the display, so
        // the coordinates it shows follow the walk.
        auto display = std::make_unique<sim::MapLayer>(map, 1, sim::CoordinateStyle::A, Point{20, 5});
        auto walk = std::make_unique<sim::WalkingLayer>(*display, Point{20, 5});
        // The overlay gets the walker, which is how a click on the overlay becomes a walk.
        auto over = std::make_unique<sim::MapOverlayLayer>(map, walk.get());
        // Raw pointers are taken before ownership moves into the game; they stay valid while the
        // game holds the layers.
        walker = walk.get();
        coordinates = display.get();
        overlay = over.get();
        game.addLayer(std::move(display));
        game.addLayer(std::move(walk));
        game.addLayer(std::move(over));
        platform.advance(50);
    }

    std::vector<std::string> overlayEvents() const { return overlay->events(); }
    // Counts key entries in the game's journal; a key press shows as two entries, its down and its
    // up.
    std::size_t keyCount() const {
        const auto j = game.journal();
        return static_cast<std::size_t>(
            std::count_if(j.begin(), j.end(), [](const auto& e) { return e.kind == sim::JournalEntry::Kind::Key; }));
    }
    // Counts only left button downs among the mouse entries, so one click counts once.
    std::size_t leftDowns() const {
        const auto j = game.journal();
        return static_cast<std::size_t>(std::count_if(j.begin(), j.end(), [](const auto& e) {
            return e.kind == sim::JournalEntry::Kind::Mouse && e.message == kWmLButtonDown;
        }));
    }
    // Looks for the map's strip colours in a box from the anchor to 11 right and 1 down. It
    // dereferences the entry, so it needs a map that has one, as the fixture's map 5 does.
    bool stripAtAnchor() {
        const MapOverlayEntry* e = mapOverlayEntry(map);
        return findColourSequence(platform, dc, e->anchor.x, e->anchor.y, e->anchor.x + 11, e->anchor.y + 1, e->strip,
                                  0)
            .found;
    }

    // Declared first because the constructor body and the helpers read it; the platform precedes
    // the host, which precedes the window, dc and game taken from it.
    MapId map;
    RefusingPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{100, 50}, "s", "n");
    DeviceContext dc = platform.dcOf(window);
    sim::GameClient& game = host.game(window);
    GameShared state;
    sim::MapLayer* coordinates = nullptr;
    sim::WalkingLayer* walker = nullptr;
    sim::MapOverlayLayer* overlay = nullptr;
};

TEST(MapOverlayData, EveryEntryShowsItsStripAndSignaturesAtTheAnchor) {
    for (MapId m : {1, 5, 9}) {
        const MapOverlayEntry* e = mapOverlayEntry(m);
        ASSERT_NE(e, nullptr) << m;
        EXPECT_EQ(e->map, m);
    }
    EXPECT_EQ(mapOverlayEntry(1)->anchor, (Point{46, 100}));
    EXPECT_EQ(mapOverlayEntry(5)->strip[30], 72);
    EXPECT_EQ(mapOverlayEntry(9)->shown2[2].blue, 240);
    // A map without an entry gives nullptr, and isMapOverlayShown answers such a map with 0.
    EXPECT_EQ(mapOverlayEntry(2), nullptr);
}

TEST_F(OverlayTest, OpensByTheMethodAskedAndOutOfRangeMethodsPressTab) {
    struct Case {
        std::int32_t method;
        const char* expected;
    } cases[] = {{1, "open by map button at (214,100)"},
                 {2, "open by Tab at (214,100)"},
                 {-1, "open by Tab at (214,100)"},
                 {3, "open by Tab at (214,100)"}};
    // Methods 1 and 2 pick the map button and Tab; -1 and 3 fall back to Tab, while 0 draws one at
    // random. The overlay opens at the anchor, so no drag event follows, and each case closes it
    // again for the next.
    for (const Case& c : cases) {
        const std::size_t before = overlayEvents().size();
        openMapOverlay(platform, state, window, dc, map, c.method);
        ASSERT_EQ(overlayEvents().size(), before + 1) << c.method;
        EXPECT_EQ(overlayEvents().back(), c.expected);
        EXPECT_EQ(isMapOverlayShown(platform, dc, map), 1);
        EXPECT_TRUE(stripAtAnchor());
        closeMapOverlay(platform, state, window, dc, map);
        EXPECT_EQ(overlayEvents().back(), "close by Tab");
        EXPECT_EQ(isMapOverlayShown(platform, dc, map), 0);
    }
}

// The map button takes a click within 3 pixels of (107, 59), edges
// included. One click opens the overlay even where the game shows its cursor
// at a corner of that box, or a pixel past it, where the cursor is steered in
// before the click.
TEST_F(OverlayTest, OneClickInTheMapButtonsBoxOpensTheOverlayWhereverTheGameShowsItsCursor) {
    // ±3 puts the shown cursor on a corner of the button's box; ±4 puts x or y one pixel past it.
    const Point offsets[] = {{3, 3}, {-3, -3}, {4, 3}, {3, 4}, {-4, -3}, {-3, -4}};
    for (const Point offset : offsets) {
        SCOPED_TRACE(std::to_string(offset.x) + "," + std::to_string(offset.y));
        // The offset shifts where the game shows its cursor; it is reset before closing, so the
        // next case starts from none.
        game.setCursorOffset(offset);
        const std::size_t eventsBefore = overlayEvents().size();
        const std::size_t downsBefore = leftDowns();
        // finishesWithin bounds the open to 60,000 ms of game time, so steering that never settles
        // fails instead of hanging.
        EXPECT_TRUE(
            test::finishesWithin(platform, 60000, [&] { openMapOverlay(platform, state, window, dc, map, 1); }));
        const auto ev = overlayEvents();
        EXPECT_EQ(std::vector<std::string>(ev.begin() + static_cast<long>(eventsBefore), ev.end()),
                  std::vector<std::string>{"open by map button at (214,100)"});
        // Exactly one left button down in every case: the cursor is steered into the box before
        // the single click, with no second click to correct it.
        EXPECT_EQ(leftDowns() - downsBefore, 1u);
        game.setCursorOffset({0, 0});
        closeMapOverlay(platform, state, window, dc, map);
    }
}

TEST_F(OverlayTest, AnOverlayAlreadyShownOrAlreadyClosedGetsNothing) {
    openMapOverlay(platform, state, window, dc, map, 2);
    // The journal records every input the game gets, so an unchanged size means the second open
    // sent nothing; the same holds for the second close.
    const std::size_t inputs = game.journal().size();
    openMapOverlay(platform, state, window, dc, map, 1);
    EXPECT_EQ(game.journal().size(), inputs);
    closeMapOverlay(platform, state, window, dc, map);
    const std::size_t afterClose = game.journal().size();
    closeMapOverlay(platform, state, window, dc, map);
    EXPECT_EQ(game.journal().size(), afterClose);
    EXPECT_EQ(isMapOverlayShown(platform, dc, 2), 0) << "a map without an entry";
}

// The random choice is made once per call: an opening far from the anchor is
// not found, and the re-openings of the same call (a press that closes it,
// another that opens it) use the same method.
TEST_F(OverlayTest, RandomMethodIsDrawnOncePerCallAndKeptForReopenings) {
    for (int drawn : {1, 2}) {
        // The next opening happens 80 pixels right of the anchor, where the strip check fails.
        overlay->openAt(Point{214 + 80, 100});
        // The scripted value is the single random draw for method 0: 1 means the map button, 2
        // means Tab.
        platform.scriptRandom({drawn});
        const std::size_t before = overlayEvents().size();
        openMapOverlay(platform, state, window, dc, map, 0);
        const auto ev = overlayEvents();
        const std::vector<std::string> made(ev.begin() + static_cast<long>(before), ev.end());
        const std::string how = drawn == 1 ? "map button" : "Tab";
        // Open far off, a press with the same method that closes it, then a second open at the
        // anchor: three events, all with one method.
        EXPECT_EQ(made, (std::vector<std::string>{"open by " + how + " at (294,100)", "close by " + how,
                                                  "open by " + how + " at (214,100)"}));
        EXPECT_TRUE(stripAtAnchor());
        closeMapOverlay(platform, state, window, dc, map);
    }
}

TEST_F(OverlayTest, ADisplacedOverlayIsDraggedByItsStripToTheAnchor) {
    // 30 right, 34 left and 30 down, and 40 up of the anchor (214,100); each of these openings is
    // found and dragged rather than reopened, the drag being the last event.
    for (Point at : {Point{244, 100}, Point{180, 130}, Point{214, 60}}) {
        overlay->openAt(at);
        openMapOverlay(platform, state, window, dc, map, 1);
        const auto ev = overlayEvents();
        ASSERT_GE(ev.size(), 2u);
        EXPECT_EQ(ev[ev.size() - 1], "drag (" + std::to_string(at.x) + "," + std::to_string(at.y) + ") to (214,100)");
        EXPECT_TRUE(stripAtAnchor());
        EXPECT_EQ(isMapOverlayShown(platform, dc, map), 1);
        closeMapOverlay(platform, state, window, dc, map);
    }
}

TEST_F(OverlayTest, KeysWaitUntilTheGameWindowIsReallyInTheForeground) {
    const WindowHandle other = platform.addWindow(Point{0, 0}, Size{100, 100});
    int othersKeys = 0;
    platform.window(other).onKey = [&](int, bool) { ++othersKeys; };
    platform.setForegroundWindow(other);
    // Three foreground switches are refused before one holds, and two more for the close. No key
    // may go anywhere in the meantime, and none is counted as lost.
    platform.refusals = 3;
    openMapOverlay(platform, state, window, dc, map, 2);
    EXPECT_EQ(othersKeys, 0);
    EXPECT_EQ(platform.lostKeyCount(), 0);
    EXPECT_EQ(overlayEvents(), (std::vector<std::string>{"open by Tab at (214,100)"}));

    platform.setForegroundWindow(other);
    platform.refusals = 2;
    closeMapOverlay(platform, state, window, dc, map);
    EXPECT_EQ(othersKeys, 0);
    EXPECT_EQ(overlayEvents().back(), "close by Tab");
    EXPECT_EQ(keyCount(), 4u) << "one Tab down and up each time";
}

TEST_F(OverlayTest, AClickOnTheOverlayWalksTheCharacterUntilTheCoordinatesStop) {
    openMapOverlay(platform, state, window, dc, map, 2);
    // The window point on the open overlay that stands for map point (60,17).
    Point target = overlay->overlayPointOf(Point{60, 17});
    ASSERT_TRUE(moveCursorTo(platform, kSignature, window, dc, target.x, target.y, false));
    clickAtCursor(platform, window, MouseMessageKind::LeftClick);
    // The overlay is closed first and only then is the walk awaited, so the walk runs on with the
    // overlay closed.
    closeMapOverlay(platform, state, window, dc, map);
    waitUntilStopped(platform, dc);
    int x = 0;
    int y = 0;
    // readMapCoordinates returns 1 when it has read both values; the display and the walker must
    // agree on the target.
    ASSERT_EQ(readMapCoordinates(platform, dc, &x, &y), 1);
    EXPECT_EQ((Point{x, y}), (Point{60, 17}));
    EXPECT_EQ(walker->position(), (Point{60, 17}));
}

TEST_F(OverlayTest, WaitUntilStoppedTakesThreeAgreeingReadingsOrStopsAtAFailedOne) {
    std::uint32_t start = platform.tickCount();
    // With the character still, three agreeing readings take 1000 ms, two waits of 500 ms each.
    waitUntilStopped(platform, dc);
    EXPECT_EQ(platform.tickCount() - start, 1000u) << "still from the start: two waits";

    walker->setTarget(Point{30, 5});
    start = platform.tickCount();
    waitUntilStopped(platform, dc);
    EXPECT_EQ(walker->position(), (Point{30, 5})) << "returned only once the walk ended";
    // At least kWalkStepMs per tile for the 10 tiles from (20,5) to (30,5).
    EXPECT_GE(platform.tickCount() - start, 10 * sim::WalkingLayer::kWalkStepMs);

    // With the coordinates hidden, a reading fails, and the wait ends after 500 ms, half the still
    // case.
    coordinates->showCoordinates(false);
    platform.advance(20);
    start = platform.tickCount();
    waitUntilStopped(platform, dc);
    EXPECT_EQ(platform.tickCount() - start, 500u);
}

TEST(WalkingStep, CutsTheStepAndAppliesTheOffset) {
    struct Case {
        Point from, to, offset, point;
    } cases[] = {
        {{100, 100}, {130, 95}, {0, 0}, {600, 340}},  // dx cut to 14
        {{100, 100}, {89, 115}, {0, 0}, {80, 60}},    // dy cut to 9 turns -11 into -12
        {{100, 100}, {89, 109}, {0, 0}, {100, 60}},   // dy 9 is not cut: -11 stays
        {{100, 100}, {70, 80}, {0, 0}, {40, 420}},    // both cut the other way
        {{100, 100}, {89, 80}, {0, 0}, {100, 420}},   // dy below -9: -11 stays
        {{100, 100}, {101, 99}, {3, 0}, {343, 260}},  // the selling run's offset
    };
    // The expected points fit 320 + 20·dx and 240 − 20·dy after the cut, with the offset added in
    // pixels: (101,99) from (100,100) gives (340,260), and adding (3,0) makes (343,260).
    for (const Case& c : cases)
        EXPECT_EQ(walkingStepPoint(c.from.x, c.from.y, c.to.x, c.to.y, c.offset.x, c.offset.y), c.point)
            << c.to.x << "," << c.to.y;
}

TEST_F(OverlayTest, StepTowardsAMapPointOnlySteersTheCursor) {
    // From (100,100) to (89,115) with offset (3,0), dy is cut to 9 and dx becomes -12, so the
    // point is (320 − 240 + 3, 240 − 180) = (83,60).
    stepTowardsMapPoint(platform, state, window, dc, 100, 100, 89, 115, 3, 0);
    EXPECT_EQ(game.cursor(), (Point{83, 60}));
    // Only cursor moves reach the game: no button and no key.
    for (const auto& e : game.journal()) EXPECT_EQ(e.message, kWmMouseMove);
}

TEST_F(OverlayTest, AStopEndsAnEndlessReopeningAtOnce) {
    // A thousand queued far-off openings, so every reopening lands away from the anchor again and
    // the open never finishes on its own.
    for (int i = 0; i < 1000; ++i) overlay->openAt(Point{500, 400});
    StopSource run;
    // While bind lives, a stop requested on run reaches the open, which then throws RunStopped.
    RunBinding bind(run);
    const std::uint32_t stopAt = platform.tickCount() + 5000;
    // The callback runs as the simulated clock moves and requests the stop once 5000 ms have
    // passed.
    platform.onTimeAdvance([&](std::uint32_t now) {
        if (now >= stopAt) run.requestStop();
    });
    EXPECT_THROW(openMapOverlay(platform, state, window, dc, map, 2), RunStopped);
    // The throw comes within 250 ms of the request, and more than two events show that the open
    // kept reopening until then.
    EXPECT_LT(platform.tickCount() - stopAt, 250u);
    EXPECT_GT(overlayEvents().size(), 2u);
}

}  // namespace
}  // namespace fr
