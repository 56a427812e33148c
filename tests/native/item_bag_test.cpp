// The item bag against the simulated game: opening and dragging it home,
// closing it, using its item until the game answers; and the leader's wait
// for its members, with members and leader on threads of one run.
#include "automation/item_bag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "automation/fishing_worker.h"
#include "automation/run.h"
#include "game/input.h"
#include "platform/fake/fake_draw_panel.h"
#include "sim/fake_game_host.h"
#include "sim/world_layers.h"
#include "tests/support/refusing_platform.h"

namespace fr {
namespace {

// The six bytes the constructor stores as the state's cursor signature.
constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};

struct BagFixture : ::testing::Test {
    // Builds the game with a message box layer and an item bag layer that holds a pointer to it.
    // It then wraps the game window's handlers so the tests can count what the automation sends.
    // The raw layer pointers are taken before ownership moves into the game, so they stay valid as
    // long as the game keeps the layers.
    BagFixture() {
        state.cursorSignature.set(kSignature);
        auto b = std::make_unique<sim::MessageBoxLayer>();
        boxes = b.get();
        // The bag is given the box layer's pointer, so the box layer must exist first; the game
        // then gets the bag layer first and the box layer second.
        auto layer = std::make_unique<sim::ItemBagLayer>(boxes);
        bag = layer.get();
        game.addLayer(std::move(layer));
        game.addLayer(std::move(b));
        // Lets 20 ms of simulated time pass before the handlers are wrapped, as the tests do after
        // each change to a layer before reading anything.
        platform.advance(20);
        // Record what reaches the game, on top of what the simulator does with it.
        FakeWindow& w = platform.window(window);
        // The old handler is captured by value as inner and called after logging, so the simulator
        // still sees every mouse message. Each right button down is stamped with the tick count,
        // which the use test turns into gaps between clicks.
        w.onMouseMessage = [this, inner = w.onMouseMessage](std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
            {
                // The lock covers only the log; inner runs after the block ends, so the
                // simulator's handling never happens while logMutex is held.
                std::lock_guard<std::mutex> hold(logMutex);
                mouse.push_back(m);
                if (m == kWmRButtonDown) rightDowns.push_back(platform.tickCount());
            }
            inner(m, wp, lp);
        };
        // Keys are only counted, in an atomic, so no lock is needed; a down and an up each add
        // one.
        w.onKey = [this, inner = w.onKey](int key, bool up) {
            ++keys;
            inner(key, up);
        };
    }

    // Hands a fresh worker the fixture's platform, state, masks and panel, and points it at this
    // fixture's game window and device context; the caller owns it.
    std::unique_ptr<FishingWorker> worker() {
        auto w = std::make_unique<FishingWorker>(WorkerContext{platform, state, masks, panel});
        w->gameWindow = window;
        w->gameDc = dc;
        return w;
    }

    // Members are built in this order: the host needs the platform, the window comes from the
    // host, and its device context and game client come from those. Moving one above another would
    // read it before it exists.
    testing::RefusingPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{100, 50}, "s", "n");
    DeviceContext dc = platform.dcOf(window);
    sim::GameClient& game = host.game(window);
    AutomationState state;
    MessageMasks masks;
    FakeDrawPanel panel;
    // Borrowed from layers the game owns; both are set in the constructor.
    sim::MessageBoxLayer* boxes = nullptr;
    sim::ItemBagLayer* bag = nullptr;

    std::mutex logMutex;
    std::vector<std::uint32_t> mouse;
    std::vector<std::uint32_t> rightDowns;
    std::atomic<int> keys{0};
};

// Each case puts the bag at one opening point, sets the foreground conditions, calls
// openItemBagAtHome once, and then checks the events, keys and mouse messages that this call alone
// produced.
TEST_F(BagFixture, OpensAndIsDraggedHomeByAGripLeftOfItsStrip) {
    struct Case {
        const char* name;
        bool shown;
        // Where the bag appears when opened. Home is (128,16), so every other point needs a drag;
        // for example, (78,0) is 50 left of and 16 above it.
        Point opensAt;
        // Whether exactly one drag is expected, recorded as a grip event followed by a drag event.
        bool dragged;
        int refusals = 0;  // foreground switches that another program wins
        // Delay in ms before a foreground switch takes effect; 0 means at once.
        std::uint32_t landsAfterMs = 0;
    } cases[] = {
        // clang-format off
        {"already at home", true, {128, 16}, false},
        {"closed, opens at home", false, {128, 16}, false},
        {"40 right and 10 down", false, {168, 26}, true},
        {"at the search's far corner", false, {178, 66}, true},
        {"up at the client area's top", false, {78, 0}, true},
        {"the switch refused twice: no key until it holds", false, {128, 16}, false, 2},
        {"the switch lands 30 ms late: keys on the first try", false, {128, 16}, false, 0, 30},
        // clang-format on
    };
    // Another program's window, in the foreground at the start of each case.
    const WindowHandle other = platform.addWindow(Point{900, 600}, Size{200, 100});
    // Counts keys that land in the other window, which holds the foreground at the start of each
    // case; reset per case.
    std::atomic<int> strayKeys{0};
    platform.window(other).onKey = [&](int, bool) { ++strayKeys; };
    for (const Case& c : cases) {
        // Hidden first so that openNextAt sets where the next opening happens; for a case that
        // starts shown, the bag is then already up at its opening point before the call.
        bag->setShown(false);
        bag->openNextAt(c.opensAt);
        bag->setShown(c.shown);
        platform.advance(20);
        // The layer's event list and the key count keep earlier cases' entries, so only what comes
        // after these marks belongs to this case.
        const auto eventsBefore = bag->events().size();
        const int keysBefore = keys;
        // The other window takes the foreground before refusals are set, so the test's own switch
        // is not one of the refused ones and openItemBagAtHome has to win the foreground back.
        platform.setForegroundWindow(other);
        platform.refusals = c.refusals;
        platform.landsAfterMs = c.landsAfterMs;
        strayKeys = 0;
        mouse.clear();

        const std::uint32_t begun = platform.tickCount();
        openItemBagAtHome(platform, state, window, dc);
        // Cleared at once so that the next case's switch to the other window lands without delay.
        platform.landsAfterMs = 0;

        EXPECT_TRUE(bag->shown()) << c.name;
        // The time bound applies only where no switch is refused and no drag is needed, and it
        // includes the 30 ms late case; finishing under 1000 ms is read as the first Alt+E having
        // been enough.
        if (c.refusals == 0 && !c.dragged) {
            EXPECT_LT(platform.tickCount() - begun, 1000u) << c.name << ": opened by the first Alt+E";
        }
        // Every case must end with the strip at home, both by the layer's own record and by
        // isBagAtHome reading the pixels.
        EXPECT_EQ(bag->stripAt(), (Point{128, 16})) << c.name;
        EXPECT_TRUE(isBagAtHome(platform, dc)) << c.name;
        EXPECT_EQ(strayKeys, 0) << c.name << ": every key went into the game";
        const auto events = bag->events();
        // The slice from eventsBefore holds this case's events; the size is cast to long for the
        // iterator arithmetic.
        const std::vector<std::string> fresh(events.begin() + static_cast<long>(eventsBefore), events.end());
        // A bag already shown at home must get nothing at all: no event, no key and no mouse
        // message.
        if (c.shown) {
            EXPECT_TRUE(fresh.empty()) << c.name;
            EXPECT_EQ(keys, keysBefore) << c.name << ": no key";
            EXPECT_TRUE(mouse.empty()) << c.name << ": no mouse message";
            continue;
        }
        // A closed bag takes at least one key to open, and its first event names the point where
        // it opened.
        EXPECT_GT(keys, keysBefore) << c.name;
        ASSERT_FALSE(fresh.empty()) << c.name;
        EXPECT_EQ(fresh[0], "opened at (" + std::to_string(c.opensAt.x) + "," + std::to_string(c.opensAt.y) + ")");
        if (!c.dragged) {
            EXPECT_EQ(fresh.size(), 1u) << c.name;
            continue;
        }
        // One drag: gripped r left of the strip's first pixel on its row, with
        // 20 <= r <= 30, and dropped r left of home (the bag lands exactly home).
        ASSERT_EQ(fresh.size(), 3u) << c.name;
        // The grip event gives its point relative to the strip's first pixel on its row: gx must
        // lie 20 to 30 pixels left of that pixel, and gy must be on the same row.
        int gx = 0, gy = 0;
        ASSERT_EQ(std::sscanf(fresh[1].c_str(), "grip (%d,%d)", &gx, &gy), 2) << fresh[1];
        EXPECT_GE(-gx, 20) << c.name;
        EXPECT_LE(-gx, 30) << c.name;
        EXPECT_EQ(gy, 0) << c.name;
        // The drop names both the opening point and home, so the drag moved the bag from exactly
        // where it opened to exactly (128,16).
        EXPECT_EQ(fresh[2],
                  "drag (" + std::to_string(c.opensAt.x) + "," + std::to_string(c.opensAt.y) + ") to (128,16)");
    }
}

TEST_F(BagFixture, ClosesUntilTheStripIsGoneAndLeavesAClosedBagAlone) {
    // After a real close, the second call finds no strip and sends no key, and the layer's last
    // event is still the close from the first call.
    bag->setShown(true);
    platform.advance(20);
    closeItemBag(platform, state, window, dc);
    EXPECT_FALSE(bag->shown());
    EXPECT_FALSE(isBagShown(platform, dc));
    const int keysBefore = keys;
    closeItemBag(platform, state, window, dc);
    EXPECT_EQ(keys, keysBefore);
    EXPECT_EQ(bag->events().back(), "closed");
}

TEST_F(BagFixture, UseClicksAgainAfterTenChecksAndStopsAtTheFirstDismissedBox) {
    struct Case {
        const char* name;
        // Row of the item in the bag; 0 puts it in no row, where the use must return 0 without
        // clicking.
        int row;
        int ignored;  // right clicks the game lets pass without an answer
        // Expected return of useItemFromBag: 1 when the item was used, 0 when none was found.
        std::int32_t result;
    } cases[] = {
        {"row 1, answered at once", 1, 0, 1},
        {"row 5, two clicks unanswered", 5, 2, 1},
        {"in no row", 0, 0, 0},
    };
    for (const Case& c : cases) {
        bag->setShown(false);
        bag->openNextAt(Point{138, 20});  // displaced: the use drags it home first
        // Three of the item, so a single use leaves two and any extra use would show.
        bag->setItem(c.row, 3);
        bag->ignoreUses(c.ignored);
        platform.advance(20);
        // Right downs from earlier cases are dropped; box events are marked instead, since the box
        // layer keeps its whole list.
        rightDowns.clear();
        const auto boxEventsBefore = boxes->events().size();
        // A new worker per case, released at the end of the iteration.
        const auto w = worker();

        EXPECT_EQ(w->useItemFromBag(), c.result) << c.name;

        EXPECT_FALSE(bag->shown()) << c.name << ": the bag is left closed";
        EXPECT_TRUE(boxes->places().empty()) << c.name;
        if (c.result == 0) {
            EXPECT_TRUE(rightDowns.empty()) << c.name;
            EXPECT_EQ(bag->itemCount(), 3) << c.name;
            continue;
        }
        // The count drops by exactly one however many clicks went unanswered, since ignored clicks
        // use nothing.
        EXPECT_EQ(bag->itemCount(), 2) << c.name << ": used once";
        // One right down per ignored click plus the answered one: row 5 with two ignored clicks
        // gives three.
        ASSERT_EQ(rightDowns.size(), static_cast<std::size_t>(c.ignored + 1)) << c.name;
        for (std::size_t i = 1; i < rightDowns.size(); ++i) {
            // Tick counts are unsigned, so the gap is taken modulo 2^32. The upper bound of 2000
            // ms means the next click follows the tenth check rather than a second round of
            // checks.
            const std::uint32_t gap = rightDowns[i] - rightDowns[i - 1];
            EXPECT_GE(gap, 1000u) << c.name << ": ten checks 100 ms apart before clicking again";
            EXPECT_LT(gap, 2000u) << c.name;
        }
        int dismissed = 0;
        const auto boxEvents = boxes->events();
        // rfind from position 0 matches only at the start, so this counts events that begin with
        // "dismissed"; the use must dismiss exactly one box.
        for (std::size_t i = boxEventsBefore; i < boxEvents.size(); ++i)
            dismissed += boxEvents[i].rfind("dismissed", 0) == 0;
        EXPECT_EQ(dismissed, 1) << c.name;
    }
}

TEST_F(BagFixture, TheItemShowsWhileAnyOfItsThreePointsMatches) {
    // A bare platform with one black 640x480 window, apart from the fixture's game, so each case
    // controls every pixel.
    FakePlatform p;
    const WindowHandle w = p.addWindow({0, 0}, {640, 480}, rgb(0, 0, 0));
    const DeviceContext wdc = p.dcOf(w);
    // The three points sit at fixed offsets from this item point: the corner on it, the name 13
    // right and 17 up, and the count 31 right.
    const Point item{40, 219};
    struct Case {
        const char* name;
        Point at;
        ColorRef colour;  // rgb()
        bool shown;
    } cases[] = {
        {"the item's corner", {40, 219}, rgb(96, 84, 16), true},
        {"its name", {53, 202}, rgb(184, 184, 88), true},
        {"its count", {71, 219}, rgb(184, 60, 40), true},
        {"its count, 4 off in each channel", {71, 219}, rgb(180, 64, 44), true},
        {"its count, 5 off in red", {71, 219}, rgb(179, 60, 40), false},
        {"the name's colour at the count's place", {71, 219}, rgb(184, 184, 88), false},
        {"nothing drawn", {0, 0}, rgb(0, 0, 0), false},
    };
    // Each case blackens the window and draws a single pixel, so one matching point is enough. The
    // 4-off and 5-off cases put the tolerance at 4 per channel, and the name's colour at the
    // count's place shows that each point is checked against its own colour.
    for (const Case& c : cases) {
        std::fill(p.window(w).pixels.begin(), p.window(w).pixels.end(), rgb(0, 0, 0));
        p.window(w).setPixel(c.at.x, c.at.y, c.colour);
        EXPECT_EQ(bagItemShownPoints(p, wdc, item), c.shown) << c.name;
    }
    // The simulated bag: the points go with the last item.
    bag->setItem(1, 1);
    bag->setShown(true);
    platform.advance(20);
    const std::optional<Point> found = findBagItem(platform, dc, 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, bag->itemAt());
    EXPECT_EQ(*found, (Point{40, 219}));
    EXPECT_TRUE(bagItemShownPoints(platform, dc, *found));
    // With the count at 0, none of the three points matches any more at the same place.
    bag->setItem(1, 0);
    platform.advance(20);
    EXPECT_FALSE(bagItemShownPoints(platform, dc, *found));
}

// The simulated game takes a right click on the item only with its cursor
// inside the item's box: 15 pixels either way, ends included, around the
// point 14 right of and 1 below the item's top-left pixel, here (40, 219).
TEST_F(BagFixture, TheSimulatedItemTakesARightClickOnlyWithinItsBox) {
    struct Case {
        Point at;
        bool taken;
    } cases[] = {
        {{39, 205}, true},  {{69, 205}, true},  {{39, 235}, true},  {{69, 235}, true},  {{54, 220}, true},
        {{38, 220}, false}, {{70, 220}, false}, {{54, 204}, false}, {{54, 236}, false}, {{38, 204}, false},
    };
    // The first five cases are the box's four corners and its centre, (54,220); the rest lie one
    // pixel outside an edge or corner.
    bag->setShown(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
        // Refilled each case, since a taken click uses the one item.
        bag->setItem(1, 1);
        platform.advance(20);
        ASSERT_EQ(bag->itemAt(), (Point{40, 219}));
        sendMouseMessage(platform, window, c.at.x, c.at.y, MouseMessageKind::Move);
        // The button messages carry (0,0), yet the cursor check below shows the game keeps the
        // position from the move, so only the move decides where the click lands.
        sendMouseMessage(platform, window, 0, 0, MouseMessageKind::RightDown);
        sendMouseMessage(platform, window, 0, 0, MouseMessageKind::RightUp);
        EXPECT_EQ(game.cursor(), c.at);
        EXPECT_EQ(bag->itemCount(), c.taken ? 0 : 1);
    }
}

// --- The leader's wait -------------------------------------------------------

struct WaitFixture : ::testing::Test {
    FakePlatform platform;
    AutomationState state;

    // Appends each title with a ready flag of 0. As the tests read them, positions run from 1 and
    // an empty title ends a team, so a leader's members are the titles after it up to the next
    // empty one.
    void team(const std::vector<std::string>& titles) {
        for (const std::string& t : titles) {
            state.teamTitleList.appendWith([&](std::string& e) { e = t; });
            state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
        }
    }
};

TEST_F(WaitFixture, ALeaderWithoutMembersWaitsForNobody) {
    team({"other leader", "", "leader", "", "next team's member"});
    const std::uint32_t start = platform.tickCount();
    // Position 3 is followed at once by an empty title, so there is nobody to wait for: no
    // simulated time passes, and position 5, past the empty title, is left alone.
    EXPECT_EQ(waitForMembers(platform, state, 3), TeamWait::Continue);
    EXPECT_EQ(platform.tickCount(), start);
    EXPECT_EQ(state.teamReadyFlags.at(5).load(), 0);
    // The last entry of the list: no entry after it at all.
    EXPECT_EQ(waitForMembers(platform, state, 5), TeamWait::Continue);
}

// Two teams one after the other: a leader waits for its own members and
// takes back only their reports, whatever the other team's flags hold.
TEST_F(WaitFixture, ALeaderWaitsOnlyForItsOwnTeamsMembersAndLeavesTheOtherTeamsFlags) {
    team({"leader one", "a", "b", "", "leader two", "c", ""});
    struct Case {
        const char* name;
        std::int32_t leader;
        int flags[8];  // by position, 1 to 7
        // Expected flags afterwards: the leader's members are cleared, while the leader's own flag
        // and the other team's flags stay as they were.
        int after[8];
    } cases[] = {
        {"the first team's leader, the other team's member reported",
         1,
         {0, 1, 1, 1, 0, 0, 1, 0},
         {0, 1, 0, 0, 0, 0, 1, 0}},
        {"the first team's leader, the other team's member silent",
         1,
         {0, 1, 1, 1, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 0, 0, 0}},
        {"the second team's leader, the other team's members reported",
         5,
         {0, 1, 1, 1, 0, 1, 1, 0},
         {0, 1, 1, 1, 0, 1, 0, 0}},
        {"the second team's leader, the other team's members silent",
         5,
         {0, 1, 0, 0, 0, 1, 1, 0},
         {0, 1, 0, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 of both arrays is unused; positions 1 to 7 are written before each case. In the
        // first case, positions 2 and 3 go from 1 to 0, position 1 stays 1, and position 6, the
        // other team's member, keeps its 1.
        for (std::size_t i = 1; i <= 7; ++i) state.teamReadyFlags.at(i).store(c.flags[i]);
        const std::uint32_t start = platform.tickCount();
        EXPECT_EQ(waitForMembers(platform, state, c.leader), TeamWait::Continue);
        EXPECT_EQ(platform.tickCount(), start) << "no wait: its members had reported";
        for (std::size_t i = 1; i <= 7; ++i) EXPECT_EQ(state.teamReadyFlags.at(i).load(), c.after[i]) << i;
    }
}

TEST_F(WaitFixture, MembersReportOrAreGivenUpOrRaiseTheAlarmFromOneStartForTheWholeWait) {
    constexpr int kNever = -1;
    // The expected ends fit members waited for in order, polled 100 ms apart, against one 60,000
    // ms limit counted from the start of the whole wait. Reports at 5000 and 7050 end the wait at
    // 7100, the first poll after the later report; a second member that reported at 10 is already
    // set once the first arrives at 30050, so the wait ends at 30100.
    struct Case {
        const char* name;
        int firstReports, secondReports;  // ms after the start
        int tickedAt;                     // the box is ticked from then on; -1 never
        TeamWait result;
        std::uint32_t endsAt;  // ms after the start; an alarm's beep lasts 200 ms
    } cases[] = {
        {"both report", 5000, 7050, kNever, TeamWait::Continue, 7100},
        {"the second reported long before its turn", 30050, 10, kNever, TeamWait::Continue, 30100},
        // Given up at the first poll past 60,000 ms, the second one poll later.
        {"neither reports, box unticked", kNever, kNever, kNever, TeamWait::Continue, 60200},
        {"the first reports, box unticked", 30050, kNever, kNever, TeamWait::Continue, 60100},
        {"neither reports, box ticked", kNever, kNever, 0, TeamWait::Stop, 60100 + 200},
        // Ticked after the first was given up: the second raises the alarm.
        {"box ticked only after the limit", kNever, kNever, 60150, TeamWait::Stop, 60200 + 200},
        {"box ticked after the limit, both reported", 150, 150, 60150, TeamWait::Continue, 200},
    };
    // In the case ticked at 60150, the first member is given up at 60100 with the box still
    // unticked, so no alarm sounds. The second member is given up at 60200 with the box ticked,
    // and the 200 ms beep ends the wait at 60400.
    team({"leader", "first", "second", ""});
    for (const Case& c : cases) {
        // The leader's own flag is set to 1 here and must still be 1 at the end, whatever the wait
        // does to its members.
        for (std::size_t i = 1; i <= 3; ++i) state.teamReadyFlags.at(i).store(0);
        state.teamReadyFlags.at(1).store(1);  // the leader's own call for the regroup
        // Ticked from the start only when tickedAt is 0; a later tick comes from its own thread.
        state.settings.stopOnTrouble.store(c.tickedAt == 0);
        // The sound and beep logs keep earlier cases' entries, so only their growth is checked.
        const auto loops = platform.soundLoops().size();
        const auto beeps = platform.beeps().size();

        // A fresh run per case; it is stopped after the leader's thread reports done and before
        // the checks.
        AutomationRun run(platform);
        const std::uint32_t start = platform.tickCount();
        std::atomic<bool> done{false};
        TeamWait result = TeamWait::Continue;
        std::uint32_t endedAt = 0;
        // Every thread begins at the start: a thread started alone would let
        // the clock run through its sleeps before the others exist.
        std::latch go(1);
        // Starts a thread only for a member that reports. Its worker id is index+1, and it sets
        // the flag at its own position after sleeping for at ms of simulated time.
        const auto member = [&](std::size_t index, int at) {
            if (at == kNever) return;
            // index and at are copied into the thread's lambda, since member returns before the
            // thread runs.
            run.startWorker(static_cast<std::int32_t>(index + 1), [&, index, at] {
                go.wait();
                platform.sleep(at);
                state.teamReadyFlags.at(index).store(1);
            });
        };
        member(2, c.firstReports);
        member(3, c.secondReports);
        if (c.tickedAt > 0) {
            run.startWorker(9, [&] {
                go.wait();
                platform.sleep(c.tickedAt);
                state.settings.stopOnTrouble.store(true);
            });
        }
        // The leader's thread writes result and endedAt before the atomic done, so once the main
        // loop sees done, both values are in place.
        run.startWorker(1, [&] {
            go.wait();
            result = waitForMembers(platform, state, 1);
            endedAt = platform.tickCount() - start;
            done = true;
        });
        go.count_down();
        while (!done) platform.sleep(100);
        run.stop();

        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(endedAt, c.endsAt) << c.name;
        // An alarm means one sound loop and one beep of 555 lasting 200 ms; a wait that continues
        // instead leaves both members' flags at 0.
        const bool alarm = c.result == TeamWait::Stop;
        EXPECT_EQ(platform.soundLoops().size() - loops, alarm ? 1u : 0u) << c.name;
        const auto allBeeps = platform.beeps();
        ASSERT_EQ(allBeeps.size() - beeps, alarm ? 1u : 0u) << c.name;
        if (alarm) {
            EXPECT_EQ(allBeeps.back().frequency, 555) << c.name;
            EXPECT_EQ(allBeeps.back().durationMs, 200) << c.name;
        } else {
            EXPECT_EQ(state.teamReadyFlags.at(2).load(), 0) << c.name;
            EXPECT_EQ(state.teamReadyFlags.at(3).load(), 0) << c.name;
        }
        EXPECT_EQ(state.teamReadyFlags.at(1).load(), 1) << c.name << ": the leader's own flag is not the wait's";
    }
}

TEST(TeamWaitClock, TheLimitIsReadAcrossTheTickCountersWrap) {
    // The wait's difference is the run loop's: modulo 2^32, read as signed.
    FakePlatform platform;
    AutomationState state;
    // A team of one leader and one member with no empty title after it, so the member list runs to
    // the end of the list.
    state.teamTitleList.appendWith([](std::string& e) { e = "leader"; });
    state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    state.teamTitleList.appendWith([](std::string& e) { e = "member"; });
    state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    // Moves the clock to 30,000 ms before the counter wraps, in steps of at most 10^9 so that each
    // fits advance's int; the 60,000 ms limit then spans the wrap.
    for (std::uint32_t left = 0xFFFFFFFFu - 30000u - platform.tickCount(); left > 0;) {
        const std::uint32_t step = std::min(left, 1000000000u);
        platform.advance(static_cast<int>(step));
        left -= step;
    }
    // The one member never reports, so the wait ends at the first poll past the limit, 60,100 ms
    // after start, even though the tick count itself wraps past zero on the way.
    const std::uint32_t start = platform.tickCount();
    EXPECT_EQ(waitForMembers(platform, state, 1), TeamWait::Continue);
    EXPECT_EQ(platform.tickCount() - start, 60100u);
}

}  // namespace
}  // namespace fr
