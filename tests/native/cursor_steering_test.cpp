// Cursor steering against the simulated game: the cursor is found only by
// looking at the screen, so the knobs of the simulated cursor (offset, hidden
// frames) show each pass's rectangle, correction and restart.
#include "game/cursor_steering.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "platform/stop.h"
#include "sim/fake_game_host.h"

namespace fr {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};

class SteeringTest : public ::testing::Test {
protected:
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{100, 50}, "s", "n");
    DeviceContext dc = platform.dcOf(window);
    sim::GameClient& game = host.game(window);

    // The points of the mouse-move messages, in order.
    std::vector<Point> moves() const {
        std::vector<Point> out;
        for (const auto& e : game.journal()) {
            if (e.message == 0x200)
                out.push_back(Point{static_cast<int>(e.lParam & 0xFFFF), static_cast<int>(e.lParam >> 16)});
        }
        return out;
    }
};

TEST(SteeringStartPoint, MovesTargetsNearAnEdgeInwardsStrictly) {
    struct Case {
        Point target, start;
    } cases[] = {
        {{20, 20}, {60, 60}},     {{600, 450}, {560, 410}}, {{60, 50}, {60, 50}},
        {{550, 400}, {550, 400}}, {{59, 401}, {99, 361}},   {{551, 49}, {511, 89}},
    };
    for (const Case& c : cases) EXPECT_EQ(steeringStartPoint(c.target.x, c.target.y), c.start) << c.target.x;
}

TEST_F(SteeringTest, AnExactlyFollowingCursorNeedsOneMove) {
    ASSERT_TRUE(moveCursorIntoBox(platform, kSignature, window, dc, 300, 300, 5, 5));
    EXPECT_EQ(moves(), (std::vector<Point>{{300, 300}}));
    EXPECT_EQ(game.cursor(), (Point{300, 300}));
}

TEST_F(SteeringTest, ACursorFiftyPixelsLeftIsCutTo35OnTheFirstPassOnly) {
    game.setCursorOffset(Point{-50, -50});
    int x = 300;
    int y = 300;
    ASSERT_TRUE(moveCursorTo(platform, kSignature, window, dc, x, y, true));
    EXPECT_EQ(moves(), (std::vector<Point>{{300, 300}, {335, 335}, {350, 350}}))
        << "found on the target in pass 3: no further message";
    EXPECT_EQ(game.cursor(), (Point{300, 300}));
    EXPECT_EQ((Point{x, y}), (Point{350, 350})) << "the mouse point of pass 2's correction";

    game.setCursorOffset(Point{-50, 0});
    int x2 = 200;
    int y2 = 200;
    ASSERT_TRUE(moveCursorTo(platform, kSignature, window, dc, x2, y2, false));
    EXPECT_EQ((Point{x2, y2}), (Point{200, 200})) << "no write-back asked";
    EXPECT_EQ(game.cursor(), (Point{200, 200}));
}

TEST_F(SteeringTest, IntoBoxStopsAsSoonAsTheCursorIsInTheBox) {
    struct Case {
        Point offset;
        int half;
        std::size_t moves;
    } cases[] = {
        {{-50, 0}, 5, 3},   // pass 1 cut to 35, pass 2 corrects the rest, pass 3 sees it
        {{-50, 0}, 20, 2},  // within 20 after the first correction
        {{3, -4}, 5, 1},    // in the box at once
    };
    for (const Case& c : cases) {
        FakePlatform p{Size{1920, 1080}};
        sim::FakeGameHost h{p};
        const WindowHandle w = h.addGame(Point{0, 0}, "s", "n");
        h.game(w).setCursorOffset(c.offset);
        ASSERT_TRUE(moveCursorIntoBox(p, kSignature, w, p.dcOf(w), 300, 300, c.half, c.half));
        EXPECT_EQ(h.game(w).journal().size(), c.moves) << c.half;
        const Point cur = h.game(w).cursor();
        EXPECT_LE(std::abs(cur.x - 300), c.half);
        EXPECT_LE(std::abs(cur.y - 300), c.half);
    }
}

// While the cursor does not show, each pass that misses it sends it to a
// random place and starts over; the restarts are a loop, so the stack does not
// deepen however many there are.
TEST_F(SteeringTest, RestartsWhileTheCursorIsHiddenWithoutGrowingTheStack) {
    for (int frames : {3, 7, 600}) {
        std::vector<const void*> depths;
        auto& w = platform.window(window);
        auto original = w.onMouseMessage;
        w.onMouseMessage = [&](std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
            depths.push_back(__builtin_frame_address(0));
            original(m, wp, lp);
        };
        const std::size_t before = game.journal().size();
        game.hideCursorForFrames(frames);
        ASSERT_TRUE(moveCursorIntoBox(platform, kSignature, window, dc, 320, 240, 3, 3));
        EXPECT_EQ(game.cursor(), (Point{320, 240}));
        EXPECT_GT(game.journal().size() - before, 1u) << frames;
        // Moves come from two places (a pass, a restart); nested restarts would give a new depth each.
        const std::set<const void*> distinct(depths.begin(), depths.end());
        EXPECT_LE(distinct.size(), 2u) << "restarts must not nest";
        w.onMouseMessage = original;
    }
}

// A cursor that cannot be seen keeps steering in its restarts until the run
// is stopped; the stop ends it at the next wait.
TEST(SteeringFaults, AStopEndsEndlessRestartsAtOnce) {
    enum class Fault { Hidden, Covered, Minimised, OffScreen };
    for (Fault fault : {Fault::Hidden, Fault::Covered, Fault::Minimised, Fault::OffScreen}) {
        FakePlatform platform{Size{1920, 1080}};
        sim::FakeGameHost host{platform};
        const WindowHandle window = host.addGame(fault == Fault::OffScreen ? Point{-300, 0} : Point{100, 50}, "s", "n");
        if (fault == Fault::Hidden) host.game(window).hideCursorForFrames(1 << 30);
        if (fault == Fault::Covered) host.cover(window);
        if (fault == Fault::Minimised) host.minimise(window);
        StopSource run;
        RunBinding bind(run);
        const std::uint32_t stopAt = platform.tickCount() + 5000;
        platform.onTimeAdvance([&](std::uint32_t now) {
            if (now >= stopAt) run.requestStop();
        });
        EXPECT_THROW(moveCursorIntoBox(platform, kSignature, window, platform.dcOf(window), 100, 100, 3, 3),
                     RunStopped);
        EXPECT_LT(platform.tickCount() - stopAt, 250u) << static_cast<int>(fault);
        EXPECT_GT(host.game(window).journal().size(), 20u) << "restarts at random points";
    }
}

// The user-interface thread, which no stop reaches, bounds its steering: a
// cursor that cannot be seen gives false soon after the bound, with nothing
// but moves sent, and a cursor that shows within it is steered as without one.
TEST(SteeringLimit, ACoveredWindowGivesUpAfterTheLimitWithoutAClick) {
    constexpr int kLimit = 3000;
    for (bool intoBox : {true, false}) {
        FakePlatform platform{Size{1920, 1080}};
        sim::FakeGameHost host{platform};
        const WindowHandle window = host.addGame(Point{100, 50}, "s", "n");
        host.cover(window);
        int x = 200;
        int y = 150;
        const std::uint32_t t0 = platform.tickCount();
        const bool steered =
            intoBox ? moveCursorIntoBox(platform, kSignature, window, platform.dcOf(window), x, y, 3, 3, kLimit)
                    : moveCursorTo(platform, kSignature, window, platform.dcOf(window), x, y, true, kLimit);
        EXPECT_FALSE(steered) << intoBox;
        const std::uint32_t spent = platform.tickCount() - t0;
        EXPECT_GE(spent, static_cast<std::uint32_t>(kLimit)) << intoBox;
        // No attempt starts after the limit; one that started before it ends in one failed pass.
        EXPECT_LT(spent, static_cast<std::uint32_t>(kLimit) + 400) << intoBox;
        EXPECT_EQ(Point(x, y), (Point{200, 150})) << "nothing written back";
        const auto journal = host.game(window).journal();
        EXPECT_GT(journal.size(), 5u) << "it restarted meanwhile";
        for (const auto& e : journal) EXPECT_EQ(e.message, 0x200u) << "only moves";
    }
}

TEST_F(SteeringTest, ALimitDoesNotChangeASteeringThatSeesTheCursor) {
    game.hideCursorForFrames(3);
    ASSERT_TRUE(moveCursorIntoBox(platform, kSignature, window, dc, 320, 240, 3, 3, 3000));
    EXPECT_EQ(game.cursor(), (Point{320, 240}));
    int x = 300;
    int y = 200;
    ASSERT_TRUE(moveCursorTo(platform, kSignature, window, dc, x, y, true, 3000));
    EXPECT_EQ(game.cursor(), (Point{300, 200}));
}

TEST_F(SteeringTest, AnEmptySignatureIsNeverSearchedFor) {
    int x = 100;
    int y = 100;
    EXPECT_FALSE(moveCursorIntoBox(platform, {}, window, dc, 100, 100, 5, 5));
    EXPECT_FALSE(moveCursorTo(platform, {}, window, dc, x, y, true));
    EXPECT_TRUE(game.journal().empty());
    EXPECT_EQ(platform.captureCount(), 0);
}

}  // namespace
}  // namespace fr
