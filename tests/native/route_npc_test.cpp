// The route NPC against the simulated game world: the walks by the overlay
// into the talk box and back to the fishing spot, the F9 press and the talk
// with its retries, the search rectangle placed from the coordinates, the
// runs tried from a random start and the NPC's dialog told by its pairs.
#include "automation/route_npc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/cursor_steering.h"
#include "game/input.h"
#include "game/map_overlay.h"
#include "platform/stop.h"
#include "sim/fake_game_host.h"
#include "sim/world_layers.h"
#include "tests/support/journal_waits.h"
#include "tests/support/pixels_layer.h"
#include "tests/support/refusing_platform.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};

using testing::RefusingPlatform;

struct RouteWorld {
    RouteWorld(MapId m, Point start) : map(m) {
        state.cursorSignature.set(kSignature);
        state.settings.inputMethod = kInputKeyboard;
        auto display = std::make_unique<sim::MapLayer>(map, 1, sim::CoordinateStyle::A, start);
        auto walk = std::make_unique<sim::WalkingLayer>(*display, start);
        auto dialog = std::make_unique<sim::OptionDialogLayer>();
        auto route = std::make_unique<sim::RouteNpcLayer>(map, *walk, *dialog);
        auto over = std::make_unique<sim::MapOverlayLayer>(map, walk.get());
        coordinates = display.get();
        walker = walk.get();
        dialogs = dialog.get();
        npc = route.get();
        overlay = over.get();
        game.addLayer(std::move(display));
        game.addLayer(std::move(walk));
        game.addLayer(std::move(route));
        game.addLayer(std::move(dialog));
        game.addLayer(std::move(over));
        platform.advance(50);
    }

    std::vector<sim::JournalEntry> entries(sim::JournalEntry::Kind kind, std::uint32_t message = 0) const {
        std::vector<sim::JournalEntry> out;
        for (const auto& e : game.journal())
            if (e.kind == kind && (message == 0 || e.message == message)) out.push_back(e);
        return out;
    }
    std::vector<Point> leftDowns() const {
        std::vector<Point> out;
        for (const auto& e : entries(sim::JournalEntry::Kind::Mouse, kWmLButtonDown)) out.push_back(e.cursor);
        return out;
    }

    MapId map;
    RefusingPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{100, 50}, "s", "n");
    DeviceContext dc = platform.dcOf(window);
    sim::GameClient& game = host.game(window);
    AutomationState state;
    sim::MapLayer* coordinates = nullptr;
    sim::WalkingLayer* walker = nullptr;
    sim::OptionDialogLayer* dialogs = nullptr;
    sim::RouteNpcLayer* npc = nullptr;
    sim::MapOverlayLayer* overlay = nullptr;
};

// The last event logged, or "(none)": a check of it fails cleanly on an empty log.
std::string lastOf(const std::vector<std::string>& events) {
    return events.empty() ? std::string("(none)") : events.back();
}

const RouteNpc& routeOf(MapId map) {
    return map == kFishingMapA ? kRouteA : kRouteB;
}

// A range of map coordinates, both ends included.
struct MapRange {
    int left, right, bottom, top;
    bool has(Point at) const { return at.x >= left && at.x <= right && at.y >= bottom && at.y <= top; }
};
// Where the character talks to the route NPC, and the fishing spot it walks back to.
constexpr MapRange kTalkA{188, 192, 60, 68};
constexpr MapRange kTalkB{91, 93, 106, 111};
constexpr MapRange kSpotA{210, 211, 64, 67};
constexpr MapRange kSpotB{63, 65, 87, 88};

// The simulated overlays walk every overlay point of the routes (and of the
// selling run on map 1) into its box, and still cover those points.
TEST(RouteNpcWorld, OverlayPointsOfTheRoutesLieInsideTheirBoxes) {
    struct Case {
        MapId map;
        Rect points;  // inclusive
        MapRange box;
    } cases[] = {
        {kFishingMapA, {461, 263, 463, 264}, kTalkA},
        {kFishingMapA, {503, 257, 503, 262}, kSpotA},
        {kFishingMapB, {337, 236, 337, 239}, kTalkB},
        {kFishingMapB, {299, 264, 302, 264}, kSpotB},
        {kSellingMap, {490, 219, 492, 219}, {446, 449, 163, 164}},
    };
    for (const Case& c : cases) {
        RouteWorld w(c.map, {10, 10});
        openMapOverlay(w.platform, w.state, w.window, w.dc, c.map, kInputKeyboard);
        for (int x = c.points.left; x <= c.points.right; ++x) {
            for (int y = c.points.top; y <= c.points.bottom; ++y) {
                const Point m = w.overlay->mapPointAt(Point{x, y});
                EXPECT_TRUE(c.box.has(m)) << c.map << ": (" << x << "," << y << ") -> " << m.x << "," << m.y;
            }
        }
        int x = c.points.left;
        int y = c.points.top;
        ASSERT_TRUE(moveCursorTo(w.platform, kSignature, w.window, w.dc, x, y, false));
        clickAtCursor(w.platform, w.window, MouseMessageKind::LeftClick);
        ASSERT_FALSE(w.overlay->events().empty());
        EXPECT_EQ(w.overlay->events().back().rfind("click map point", 0), 0u)
            << c.map << ": the overlay took the click";
    }
}

// Every map point has an overlay point that walks exactly there.
TEST(RouteNpcWorld, OverlayPointOfAMapPointWalksBackToIt) {
    for (MapId map : {kSellingMap, kFishingMapB, kFishingMapA}) {
        sim::MapOverlayLayer overlay(map, nullptr);
        for (Point m : {Point{0, 0}, Point{25, 40}, Point{40, 12}, Point{60, 17}, Point{92, 108}, Point{447, 163},
                        Point{210, 65}, Point{-3, 7}})
            EXPECT_EQ(overlay.mapPointAt(overlay.overlayPointOf(m)), m) << map << ": " << m.x << "," << m.y;
    }
}

// The route NPC takes a click on the pixels drawn for it only: its first
// row, six pixels long, from its first pixel to its last, and not a pixel
// beside them.
TEST(RouteNpcWorld, TheNpcTakesAClickOnItsPixelsOnly) {
    struct Case {
        Point off;  // from the row's first pixel
        bool talks;
    } cases[] = {
        {{0, 0}, true}, {{5, 0}, true}, {{-1, 0}, false}, {{6, 0}, false}, {{0, -1}, false}, {{0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.off.x) + "," + std::to_string(c.off.y));
        RouteWorld w(kFishingMapA, {190, 64});
        w.npc->showRows({1});
        w.platform.advance(20);
        const Point first = w.npc->rowAt(1, {190, 64});
        int x = first.x + c.off.x;
        int y = first.y + c.off.y;
        ASSERT_TRUE(moveCursorTo(w.platform, kSignature, w.window, w.dc, x, y, false));
        clickAtCursor(w.platform, w.window, MouseMessageKind::LeftClick);
        EXPECT_EQ(w.npc->events(), c.talks ? std::vector<std::string>{"talk: pair 1"} : std::vector<std::string>{});
    }
}

TEST(RouteNpc, WalksToTheNpcTalksAndWalksBackOnBothFishingMaps) {
    struct Case {
        MapId map;
        Point start;
        int pair;
        MapRange talk, spot;
    } cases[] = {
        {kFishingMapA, {210, 65}, 1, kTalkA, kSpotA},
        {kFishingMapB, {64, 87}, 2, kTalkB, kSpotB},
        {kFishingMapA, {150, 90}, 2, kTalkA, kSpotA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        RouteWorld w(c.map, c.start);
        w.npc->setPair(c.pair);
        walkToNpcAndTalk(w.platform, w.state, w.window, w.dc, routeOf(c.map));
        const Point at = w.walker->position();
        EXPECT_TRUE(c.talk.has(at)) << at.x << "," << at.y;
        EXPECT_EQ(w.npc->events(), (std::vector<std::string>{"F9", "talk: pair " + std::to_string(c.pair)}));
        EXPECT_FALSE(w.dialogs->shown());
        EXPECT_EQ(lastOf(w.dialogs->events()), "option 1");
        EXPECT_FALSE(w.overlay->shown());

        if (c.map == kFishingMapA)
            walkBackA(w.platform, w.state, w.window, w.dc);
        else
            walkBackB(w.platform, w.state, w.window, w.dc);
        const Point back = w.walker->position();
        EXPECT_TRUE(c.spot.has(back)) << back.x << "," << back.y;
        EXPECT_FALSE(w.overlay->shown());
    }
}

TEST(RouteNpc, InTheTalkBoxAlreadyF9IsPressedAtOnceAndTheTalkFollows1500msLater) {
    RouteWorld w(kFishingMapA, {190, 64});
    walkToNpcAAndTalk(w.platform, w.state, w.window, w.dc);
    EXPECT_TRUE(w.overlay->events().empty());
    const auto keys = w.entries(sim::JournalEntry::Kind::Key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].virtualKey, kVkF9);
    EXPECT_TRUE(keys[1].up);
    EXPECT_TRUE(keys[0].foreground);
    const auto moves = w.entries(sim::JournalEntry::Kind::Mouse, kWmMouseMove);
    const auto park =
        std::find_if(moves.begin(), moves.end(), [](const auto& e) { return e.lParam == packPoint(640, 480); });
    ASSERT_NE(park, moves.end());
    EXPECT_EQ(park->time - keys[1].time, 1600u) << "100 ms under the lock, then 1500 ms";
    EXPECT_EQ(w.npc->events(), (std::vector<std::string>{"F9", "talk: pair 1"}));
}

// The keys as the game gets them: Tab and F9.
constexpr int kTabKey = 0x09;
constexpr int kF9Key = 0x78;

using test::timeBetween;

bool isMove(const sim::JournalEntry& e) {
    return e.kind == sim::JournalEntry::Kind::Mouse && e.message == kWmMouseMove;
}
bool isParkingMove(const sim::JournalEntry& e) {
    return isMove(e) && e.lParam == packPoint(640, 480);
}
bool isLeftUp(const sim::JournalEntry& e) {
    return e.kind == sim::JournalEntry::Kind::Mouse && e.message == kWmLButtonUp;
}
constexpr auto isTabDown = test::isKey<kTabKey, false>;
constexpr auto isTabUp = test::isKey<kTabKey, true>;
constexpr auto isF9Up = test::isKey<kF9Key, true>;

// The fixed waits of the walks and the talk, each between two inputs the game
// gets. While the coordinates cannot be read every walk is made again, and
// each wait for the character is one failed reading 500 ms after the first:
// the next walk's Tab follows the closing Tab's release by the closing's own
// 100 ms, the route's wait before the character is waited for, that reading,
// and after a walk back 1500 ms. In the talk box the talk follows F9. The
// NPC's dialog, still open after its answer's click (a locked click, 100 ms
// after its release), is clicked again 1000 ms later.
TEST(RouteNpc, EachFixedWaitOfTheWalksAndTheTalkFollowsItsEvent) {
    enum Scene { kTowardsA, kTowardsB, kBackA, kBackB, kTalkA, kAnswerAgain, kScenes };
    std::array<std::vector<sim::JournalEntry>, kScenes> journals;
    for (int scene = 0; scene < kScenes; ++scene) {
        const MapId map = scene == kTowardsB || scene == kBackB ? kFishingMapB : kFishingMapA;
        // Out of the box each walk heads for, or in the talk box.
        const Point start = scene == kTowardsA   ? Point{210, 65}
                            : scene == kTowardsB ? Point{64, 87}
                            : scene == kBackA    ? Point{190, 64}
                            : scene == kBackB    ? Point{92, 108}
                                                 : Point{190, 64};
        RouteWorld w(map, start);
        if (scene == kTalkA) {
            walkToNpcAAndTalk(w.platform, w.state, w.window, w.dc);
            EXPECT_EQ(w.npc->events(), (std::vector<std::string>{"F9", "talk: pair 1"}));
        } else if (scene == kAnswerAgain) {
            w.dialogs->open({.options = 0, .clicksIgnored = 1, .routePair = 1});
            w.platform.advance(20);
            EXPECT_TRUE(test::finishesWithin(w.platform, 20000, [&] {
                clickDialogOptionUntilClosed(w.platform, w.state, w.window, w.dc);
            })) << "the dialog was never answered";
            EXPECT_EQ(lastOf(w.dialogs->events()), "option 1");
            EXPECT_EQ(w.dialogs->events().size(), 2u) << "the click the game let pass, then the answer";
        } else {
            w.coordinates->showCoordinates(false);
            w.platform.advance(20);
            const bool back = scene == kBackA || scene == kBackB;
            EXPECT_FALSE(test::finishesWithin(w.platform, 12000,
                                              [&] {
                                                  if (back)
                                                      walkBack(w.platform, w.state, w.window, w.dc, routeOf(map));
                                                  else
                                                      walkToNpcAndTalk(w.platform, w.state, w.window, w.dc,
                                                                       routeOf(map));
                                              }))
                << scene << ": it walks on";
        }
        journals[static_cast<std::size_t>(scene)] = w.game.journal();
    }
    const test::WaitRow<Scene> rows[] = {
        {kTowardsA, "Tab down opening the overlay again", isTabDown, "Tab up closing it", isTabUp, 2, 100 + 500 + 500},
        {kTowardsB, "Tab down opening the overlay again", isTabDown, "Tab up closing it", isTabUp, 2, 100 + 500},
        {kBackA, "Tab down opening the overlay again", isTabDown, "Tab up closing it", isTabUp, 2, 100 + 500 + 1500},
        {kBackA, "Tab down opening the overlay a third time", isTabDown, "Tab up closing it the second time", isTabUp,
         4, 100 + 500 + 1500},
        {kBackB, "Tab down opening the overlay again", isTabDown, "Tab up closing it", isTabUp, 2, 100 + 500 + 1500},
        {kTalkA, "the move parking the cursor", isParkingMove, "F9 up", isF9Up, 1, 100 + 1500},
        {kTalkA, "the first move steering onto the NPC", isMove, "the move parking the cursor", isParkingMove, 1, 100},
        {kAnswerAgain, "the first move steering onto the answer again", isMove, "the answer's left up", isLeftUp, 1,
         100 + 1000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.scene) + ": " + r.step + " after " + r.follows);
        EXPECT_EQ(timeBetween(journals[static_cast<std::size_t>(r.scene)], r.followsIs, r.nth, r.stepIs),
                  std::optional(r.ms));
    }
}

// Every walk back clicks the overlay on the fishing spot's own point, its
// random part drawn afresh for each walk: on map 9 at x 503 and y 257 to 262,
// on map 5 at x 299 to 302 and y 264. (Other points of the overlays walk into
// the same box, so where the character ends does not tell.)
TEST(RouteNpc, EveryWalkBackClicksTheOverlayOnItsPoint) {
    struct Case {
        MapId map;
        Point start;
        Rect points;  // inclusive
    } cases[] = {
        {kFishingMapA, {190, 64}, {503, 257, 503, 262}},
        {kFishingMapB, {92, 108}, {299, 264, 302, 264}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        RouteWorld w(c.map, c.start);
        // Unreadable coordinates keep (0, 0): it walks again and again.
        w.coordinates->showCoordinates(false);
        w.platform.advance(20);
        EXPECT_FALSE(test::finishesWithin(w.platform, 20000, [&] {
            walkBack(w.platform, w.state, w.window, w.dc, routeOf(c.map));
        })) << "it walks on";
        const auto downs = w.leftDowns();
        EXPECT_GE(downs.size(), 4u);
        for (const Point at : downs) {
            EXPECT_GE(at.x, c.points.left) << at.x << "," << at.y;
            EXPECT_LE(at.x, c.points.right) << at.x << "," << at.y;
            EXPECT_GE(at.y, c.points.top) << at.x << "," << at.y;
            EXPECT_LE(at.y, c.points.bottom) << at.x << "," << at.y;
        }
        EXPECT_TRUE(w.npc->events().empty());
    }
}

// The route NPC's dialog is answered by one click in the box of 40 x 4
// around (133, 310), even where the game shows its cursor at a corner of that
// box, or a pixel past it, where the cursor is steered in before the click.
TEST(RouteNpc, TheDialogIsAnsweredByOneClickInItsBoxWhereverTheGameShowsItsCursor) {
    const Point offsets[] = {{40, 4}, {-40, -4}, {41, 4}, {40, 5}, {-41, -4}, {-40, -5}};
    for (const Point offset : offsets) {
        SCOPED_TRACE(std::to_string(offset.x) + "," + std::to_string(offset.y));
        RouteWorld w(kFishingMapA, {190, 64});
        w.game.setCursorOffset(offset);
        w.platform.advance(20);
        std::int32_t result = 0;
        EXPECT_TRUE(
            test::finishesWithin(w.platform, 60000, [&] { result = talkToNpcA(w.platform, w.state, w.window, w.dc); }));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(w.npc->events(), std::vector<std::string>{"talk: pair 1"});
        EXPECT_EQ(w.dialogs->events(), std::vector<std::string>{"option 1"});
        EXPECT_EQ(w.leftDowns().size(), 2u) << "the NPC, then the answer";
    }
}

// -1 is talked again at once; 0, or a second -1, goes back to the coordinates
// and a new F9. Another dialog that opens on the NPC's click is closed with
// its first option; the NPC's own is answered in its box, which the game
// logs as its option 1.
TEST(RouteNpc, TalkRetriesFollowTheResult) {
    struct Case {
        int foreign;
        int hiddenUntilF9;
        std::vector<std::string> events;
        std::vector<std::string> answers;  // the dialogs' options taken, in order
    } cases[] = {
        {1, 0, {"F9", "talk: another dialog", "talk: pair 1"}, {"option 1", "option 1"}},
        {0, 2, {"F9", "F9", "talk: pair 1"}, {"option 1"}},
        {2,
         0,
         {"F9", "talk: another dialog", "talk: another dialog", "F9", "talk: pair 1"},
         {"option 1", "option 1", "option 1"}},
        {3,
         0,
         {"F9", "talk: another dialog", "talk: another dialog", "F9", "talk: another dialog", "talk: pair 1"},
         {"option 1", "option 1", "option 1", "option 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.foreign << " other dialogs, the NPC drawn from F9 press " << c.hiddenUntilF9);
        RouteWorld w(kFishingMapB, {92, 108});
        w.npc->queueForeignDialogs(c.foreign);
        w.npc->hideUntilF9Presses(c.hiddenUntilF9);
        walkToNpcBAndTalk(w.platform, w.state, w.window, w.dc);
        EXPECT_EQ(w.npc->events(), c.events);
        EXPECT_EQ(w.dialogs->events(), c.answers);
        EXPECT_TRUE(w.overlay->events().empty()) << "still in the talk box";
        EXPECT_FALSE(w.dialogs->shown());
    }
}

TEST(RouteNpc, SearchRectangleFollowsTheCoordinates) {
    struct Case {
        const RouteNpc* route;
        Point at;
        Rect clamped;
    } cases[] = {
        {&kRouteA, {190, 64}, {205, 150, 290, 270}},
        {&kRouteB, {92, 108}, {335, 125, 420, 250}},
        {&kRouteA, {182, 65}, {365, 170, 450, 290}},
        {&kRouteB, {95, 120}, {275, 365, 360, 479}},
    };
    for (const Case& c : cases) {
        Rect r = routeSearchRect(*c.route, c.at.x, c.at.y);
        clampRegionToClient(r.left, r.top, r.right, r.bottom);
        EXPECT_EQ(r.left, c.clamped.left);
        EXPECT_EQ(r.top, c.clamped.top);
        EXPECT_EQ(r.right, c.clamped.right);
        EXPECT_EQ(r.bottom, c.clamped.bottom);
    }
    for (const RouteNpc* route : {&kRouteA, &kRouteB})
        EXPECT_GT(routeSearchRect(*route, 0, 0).left, 639) << "unreadable coordinates count as (0, 0)";
}

TEST(RouteNpc, UnreadableCoordinatesInATalkFindNothing) {
    // On the NPC's reference point, where the NPC would be in reach.
    for (auto [map, at] : {std::pair{kFishingMapA, Point{182, 65}}, std::pair{kFishingMapB, Point{92, 107}}}) {
        RouteWorld w(map, at);
        w.coordinates->showCoordinates(false);
        w.platform.advance(20);
        EXPECT_EQ(talkToNpc(w.platform, w.state, w.window, w.dc, routeOf(map)), 0);
        EXPECT_TRUE(w.leftDowns().empty());
        EXPECT_TRUE(w.npc->events().empty());
    }
}

TEST(RouteNpc, RunsAreTriedCyclicallyFromTheDrawnStart) {
    struct Case {
        std::vector<int> shown;
        int clicked;
    } cases[] = {{{1, 7}, 7}, {{1, 6}, 1}, {{2, 3, 6}, 2}, {{6}, 6}, {{7}, 7}};
    for (const Case& c : cases) {
        RouteWorld w(kFishingMapA, {190, 64});
        w.npc->showRows(c.shown);
        w.platform.advance(20);
        w.platform.scriptRandom({6});
        EXPECT_EQ(talkToNpcA(w.platform, w.state, w.window, w.dc), 1);
        const auto downs = w.leftDowns();
        ASSERT_FALSE(downs.empty());
        EXPECT_EQ(downs.front(), w.npc->rowAt(c.clicked, Point{190, 64})) << c.clicked;
    }
}

TEST(RouteNpc, TheOverlayPointCounterIsDrawnOnceAndAdvancedBeforeEachClick) {
    struct Case {
        MapId map;
        int drawn;
        std::vector<int> used;
    } cases[] = {
        {kFishingMapA, 461, {462, 463, 461, 462, 463}},
        {kFishingMapB, 239, {236, 237, 238, 239, 236}},
        {kFishingMapB, 237, {238, 239, 236, 237, 238}},
    };
    for (const Case& c : cases) {
        RouteWorld w(c.map, {10, 10});
        // Unreadable coordinates keep (0, 0): the walk never reaches the box.
        w.coordinates->showCoordinates(false);
        w.platform.advance(20);
        StopSource run;
        RunBinding bind(run);
        std::size_t clicks = 0;
        w.overlay->setEventSink([&](const std::string& line) {
            if (line.rfind("click map point", 0) == 0 && ++clicks == c.used.size()) run.requestStop();
        });
        w.platform.scriptRandom({c.drawn});
        EXPECT_THROW(walkToNpcAndTalk(w.platform, w.state, w.window, w.dc, routeOf(c.map)), RunStopped);
        const auto downs = w.leftDowns();
        ASSERT_EQ(downs.size(), c.used.size());
        for (std::size_t i = 0; i < downs.size(); ++i) {
            if (c.map == kFishingMapA) {
                EXPECT_EQ(downs[i].x, c.used[i]) << i;
                EXPECT_GE(downs[i].y, 263);
                EXPECT_LE(downs[i].y, 264);
            } else {
                EXPECT_EQ(downs[i], (Point{337, c.used[i]})) << i;
            }
        }
        EXPECT_TRUE(w.npc->events().empty());
    }
}

TEST(RouteNpc, DialogIsTheRouteNpcsOnlyWithBothPointsOfAPair) {
    struct Case {
        std::vector<std::pair<Point, ColorRef>> pixels;
        std::int32_t expected;
    } cases[] = {
        {{{{90, 210}, sim::bgr(120, 148, 128)}, {{160, 210}, sim::bgr(104, 124, 160)}}, 0},
        {{{{90, 210}, sim::bgr(120, 148, 128)}, {{90, 215}, sim::bgr(56, 76, 96)}}, 1},
        {{{{160, 210}, sim::bgr(104, 124, 160)}, {{160, 215}, sim::bgr(104, 112, 128)}}, 1},
        {{{{90, 210}, sim::bgr(123, 144, 131)}, {{90, 215}, sim::bgr(60, 72, 100)}}, 1},  // within 4
        {{{{90, 210}, sim::bgr(125, 148, 128)}, {{90, 215}, sim::bgr(56, 76, 96)}}, 0},
        {{{{90, 215}, sim::bgr(56, 76, 96)}, {{160, 215}, sim::bgr(104, 112, 128)}}, 0},
    };
    for (const Case& c : cases) {
        RefusingPlatform platform{Size{1920, 1080}};
        sim::FakeGameHost host{platform};
        const WindowHandle window = host.addGame(Point{100, 50}, "s", "n");
        auto layer = std::make_unique<test::PixelsLayer>();
        for (const auto& [at, colour] : c.pixels) layer->set(at.x, at.y, colour);
        host.game(window).addLayer(std::move(layer));
        platform.advance(50);
        EXPECT_EQ(isRouteNpcDialog(platform, platform.dcOf(window)), c.expected);
    }
}

// The boxes at their edges: a corner inside, a step outside on each side.
TEST(RouteNpc, TheTalkBoxIsExactlyItsRange) {
    struct Case {
        MapId map;
        Point start;
        bool inside;
    } cases[] = {
        {kFishingMapA, {188, 60}, true},  {kFishingMapA, {192, 68}, true},  {kFishingMapA, {187, 64}, false},
        {kFishingMapA, {193, 64}, false}, {kFishingMapA, {190, 59}, false}, {kFishingMapA, {190, 69}, false},
        {kFishingMapB, {91, 106}, true},  {kFishingMapB, {93, 111}, true},  {kFishingMapB, {90, 108}, false},
        {kFishingMapB, {94, 108}, false}, {kFishingMapB, {92, 105}, false}, {kFishingMapB, {92, 112}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.map << ": " << c.start.x << "," << c.start.y);
        RouteWorld w(c.map, c.start);
        walkToNpcAndTalk(w.platform, w.state, w.window, w.dc, routeOf(c.map));
        EXPECT_EQ(w.overlay->events().empty(), c.inside) << "walked by the overlay";
        EXPECT_TRUE((c.map == kFishingMapA ? kTalkA : kTalkB).has(w.walker->position()));
        EXPECT_EQ(lastOf(w.npc->events()), "talk: pair 1");
    }
}

TEST(RouteNpc, AWalkBackWalksExactlyWhenOutsideItsBox) {
    struct Case {
        MapId map;
        Point start;
        bool inside;
    } cases[] = {
        {kFishingMapA, {210, 64}, true},  {kFishingMapA, {211, 67}, true},  {kFishingMapA, {210, 65}, true},
        {kFishingMapA, {209, 65}, false}, {kFishingMapA, {212, 65}, false}, {kFishingMapA, {210, 63}, false},
        {kFishingMapA, {210, 68}, false}, {kFishingMapB, {63, 87}, true},   {kFishingMapB, {65, 88}, true},
        {kFishingMapB, {62, 87}, false},  {kFishingMapB, {66, 88}, false},  {kFishingMapB, {64, 86}, false},
        {kFishingMapB, {64, 89}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.map << ": " << c.start.x << "," << c.start.y);
        RouteWorld w(c.map, c.start);
        walkBack(w.platform, w.state, w.window, w.dc, routeOf(c.map));
        EXPECT_EQ(w.game.journal().empty(), c.inside) << "an input sent";
        const Point at = w.walker->position();
        EXPECT_TRUE((c.map == kFishingMapA ? kSpotA : kSpotB).has(at)) << at.x << "," << at.y;
        if (c.inside) {
            EXPECT_EQ(at, c.start);
        }
    }
}

// The talk polls 50 times, 100 ms apart, once its click (a press held 100 to
// 150 ms, then 120 ms) is over: its last poll comes 5120 to 5170 ms after the
// press, the one before 5020 to 5070 ms, a 51st would come at 5220 at the
// earliest.
TEST(RouteNpc, ATalkWithoutADialogWithinFiftyPollsGivesMinusOne) {
    struct Case {
        std::optional<std::uint32_t> answerAfter;
        std::int32_t result;
    } cases[] = {{5100, 1}, {5200, -1}, {std::nullopt, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answerAfter ? std::to_string(*c.answerAfter) : "never");
        RouteWorld w(kFishingMapA, {190, 64});
        w.npc->setAnswerDelay(c.answerAfter);
        EXPECT_EQ(talkToNpcA(w.platform, w.state, w.window, w.dc), c.result);
        const auto presses = w.entries(sim::JournalEntry::Kind::Mouse, kWmLButtonDown);
        if (c.result == 1) {
            EXPECT_EQ(lastOf(w.dialogs->events()), "option 1");
            continue;
        }
        ASSERT_EQ(presses.size(), 1u) << "the NPC clicked once, nothing after it";
        const std::uint32_t waited = w.platform.tickCount() - presses[0].time;
        EXPECT_GE(waited, 5220u);
        EXPECT_LE(waited, 5270u);
        EXPECT_TRUE(w.dialogs->events().empty()) << "no dialog was answered";
    }
}

}  // namespace
}  // namespace fr
