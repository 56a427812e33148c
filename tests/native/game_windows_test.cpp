// Game windows on the fake desktop with simulated game clients: names from
// titles, the chat window, tiles, restoring, and the one cursor calibration.
#include "game/game_windows.h"

#include <gtest/gtest.h>

#include "sim/fake_game_host.h"
#include "tests/support/gbk.h"

namespace fr {
namespace {

using testing::gbk;

// The name comes only when the title starts with the expected prefix (case-sensitive, so the
// lower-case variant fails) and splits into exactly three parts. The third part must hold one "["
// with text both before and after it. For "prefix - 一区 - 张三[1234]", the third part is "张三[1234]"
// and the name is "张三". An extra part, a second bracket or nothing after the bracket gives "".
TEST(RoleName, TakesTheTextBeforeTheOnlyBracketOfTheThirdPart) {
    // Titles and names are GBK bytes built by gbk(). The bracket search steps over whole
    // double-byte characters, so a character whose trail byte equals "[" is no bracket. A lone
    // lead byte at the very end counts as text, which is why "张三[" plus that byte yields "张三"
    // while "张三[" alone yields "".
    struct Case {
        const char* what;
        std::string title;
        std::string name;
    } cases[] = {
        {"valid", gbk("梦幻西游ONLINE - 一区 - 张三[1234]"), gbk("张三")},
        {"plain ASCII parts", gbk("梦幻西游ONLINE - a - b[c]"), "b"},
        {"four parts", gbk("梦幻西游ONLINE - 一区 - 二 - 张三[1]"), ""},
        {"no bracket", gbk("梦幻西游ONLINE - 一区 - 张三"), ""},
        {"ends with its only bracket", gbk("梦幻西游ONLINE - 一区 - 张三["), ""},
        {"two brackets", gbk("梦幻西游ONLINE - 一区 - 张[三[1]"), ""},
        {"empty name before the bracket", gbk("梦幻西游ONLINE - 一区 - [1]"), ""},
        {"empty middle part still counts", gbk("梦幻西游ONLINE -  - 张三[1]"), gbk("张三")},
        {"trailing separator is no part", gbk("梦幻西游ONLINE - 一区 - 张三[1] - "), gbk("张三")},
        {"shorter than the prefix", gbk("梦幻西游ONLIN"), ""},
        {"another prefix", gbk("梦幻西游online - a - b[c]"), ""},
        {"empty", "", ""},
        // 乕 is 81 5B: its trail byte is no "[".
        {"trail byte like a bracket", gbk("梦幻西游ONLINE - 一区 - 乕乕[7]"), gbk("乕乕")},
        {"trail byte like a bracket, no real one", gbk("梦幻西游ONLINE - 一区 - 乕乕"), ""},
        // A title from another process may end in half a character.
        {"lone lead byte at the end", gbk("梦幻西游ONLINE - 一区 - 张三[1") + "\x81", gbk("张三")},
        {"lone lead byte after the bracket", gbk("梦幻西游ONLINE - 一区 - 张三[") + "\x81", gbk("张三")},
    };
    // Every case runs even after a failure, and the streamed label names the case that differs.
    for (const Case& c : cases) EXPECT_EQ(roleNameFromTitleText(c.title), c.name) << c.what;
}

// Splitting cuts at every separator and keeps empty parts before and between separators, but drops
// an empty part after the last one. So "a--b" gives "a", "", "b" and "-a-" gives "", "a". An empty
// input gives no parts at all, not one empty part.
TEST(SplitGbk, KeepsInnerEmptyPartsAndDropsTheLastEmptyOne) {
    EXPECT_EQ(splitGbk("a--b", "-"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitGbk("-a-", "-"), (std::vector<std::string>{"", "a"}));
    EXPECT_TRUE(splitGbk("", "-").empty());
    // A lone lead byte with nothing after it comes back whole as the only part; the scan does not
    // run past the end looking for the separator.
    EXPECT_EQ(splitGbk("\x81", "["), (std::vector<std::string>{"\x81"}));
}

// Each test gets a 1920 by 1080 fake desktop and a host that adds simulated game clients to it.
// Tests that need another screen width build their own pair.
class WindowsTest : public ::testing::Test {
protected:
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    CursorSignature signature;

    // A signature set in advance makes placement skip the cursor measurement, which otherwise
    // sends a mouse message to the game and waits for its cursor. These six bytes are the ones
    // that measurement stores in MeasuresTheCursorOncePerRun.
    WindowsTest() { signature.set({152, 240, 224, 176, 156, 88}); }

    // Placement is checked by where the client area lands, read as the origin of the window's
    // device context, not by the outer window rectangle.
    Point clientOrigin(WindowHandle w) {
        Point o;
        platform.dcOrigin(platform.dcOf(w), o);
        return o;
    }
    // An ASSERT inside this helper returns only from the helper, so the calling test keeps running
    // after a failed placement and its own checks then report the origin.
    void place(WindowHandle w, int mode) {
        ASSERT_TRUE(placeGameWindow(platform, signature, w, platform.dcOf(w), mode));
    }
};

// Of the four windows only the visible game qualifies. The Notepad window carries a game title
// under another class, the "WSGAME" window has another title, and the hidden game is skipped.
TEST_F(WindowsTest, GameWindowsAreFoundByClassFirstAndTitle) {
    const WindowHandle game = host.addGame(Point{0, 0}, gbk("一区"), gbk("张三"));
    platform.addTitledWindow("Notepad", gbk("梦幻西游ONLINE - x - y[1]"), 7, Point{10, 10});
    platform.addTitledWindow("WSGAME", "other", 8, Point{20, 20});
    const WindowHandle hidden = host.addGame(Point{30, 30}, "s", "n");
    platform.showWindow(hidden, false);
    const int titlesBefore = platform.titleReadCount();
    EXPECT_EQ(listGameWindows(platform), (std::vector<WindowHandle>{game}));
    // The count is taken as a difference, so reads made while setting up don't count. Two reads
    // for four windows mean not every window's title is fetched.
    EXPECT_EQ(platform.titleReadCount() - titlesBefore, 2) << "only windows of the game's class are asked";
    EXPECT_EQ(roleNameFromTitle(platform, game), gbk("张三"));
    // A simulated client measures 640 by 480, and an unknown handle gives a zero size.
    EXPECT_EQ(getClientSize(platform, game), (Size{640, 480}));
    EXPECT_EQ(getClientSize(platform, 0xDEAD), (Size{0, 0}));
}

// Each game's chat window shares the game's thread, so a's thread holds two windows, and acting on
// a leaves b's chat window alone.
TEST_F(WindowsTest, ChatWindowOfTheGamesOwnThreadIsHiddenAndShown) {
    const WindowHandle a = host.addGame(Point{0, 0}, "s", "a");
    const WindowHandle b = host.addGame(Point{640, 0}, "s", "b");
    const WindowHandle chatA = host.chatWindow(a);
    const WindowHandle chatB = host.chatWindow(b);
    EXPECT_EQ(collectThreadWindows(platform, a).size(), 2u);

    // Passing true hides the chat window and false shows it, as the checks below read.
    setChatWindowVisible(platform, a, true);
    EXPECT_FALSE(platform.window(chatA).visible);
    EXPECT_TRUE(platform.window(chatB).visible);
    // Minimising the chat window first shows that showing it again also brings it out of the
    // minimised state.
    platform.window(chatA).minimised = true;
    setChatWindowVisible(platform, a, false);
    EXPECT_TRUE(platform.window(chatA).visible);
    EXPECT_FALSE(platform.window(chatA).minimised) << "shown in its normal size";

    // With b's chat window gone, the call finds nothing to act on and b's game window stays as it
    // was.
    platform.destroyWindow(chatB);
    setChatWindowVisible(platform, b, true);  // no chat window: nothing happens
    EXPECT_TRUE(platform.window(b).visible);
}

// Each case gives the window's outer top-left corner. A negative coordinate is moved to 0 and a
// non-negative one kept, e.g. (-5, 100) becomes (0, 100). The window is also enabled again and
// loses topmost.
TEST_F(WindowsTest, BringWindowOnScreenMovesNegativeEdgesToZeroAndEnables) {
    struct Case {
        Point rect, expected;
    } cases[] = {{{-5, -7}, {0, 0}}, {{-5, 100}, {0, 100}}, {{100, -7}, {100, 0}}, {{100, 100}, {100, 100}}};
    for (const Case& c : cases) {
        // addGame takes the client origin, and the outer rectangle starts 4 pixels further up and
        // left (its 648 width against the 640 client width shows this). Adding 4 therefore puts
        // the outer corner at the case's point.
        const WindowHandle w = host.addGame(Point{c.rect.x + 4, c.rect.y + 4}, "s", "n");
        // The window is disabled and made topmost first, so the checks below show that the call
        // undoes both.
        platform.enableWindow(w, false);
        setTopmost(platform, w);
        bringWindowOnScreen(platform, w);
        Rect r;
        ASSERT_TRUE(platform.windowRect(w, r));
        EXPECT_EQ((Point{r.left, r.top}), c.expected);
        EXPECT_EQ(r.width(), 648) << "size kept";
        EXPECT_TRUE(platform.isWindowEnabled(w));
        EXPECT_FALSE(platform.isTopmost(w));
    }
}

// Mode 0 clamps the client origin into the screen: x into 0..1280 (1920 minus 640) and y into
// 0..600 (1080 minus 480). So (1300, 100) becomes (1280, 100) and (-3, 900) becomes (0, 600), and
// the window ends disabled and topmost.
TEST_F(WindowsTest, ModeZeroPutsTheClientAreaOnTheScreen) {
    struct Case {
        Point origin, expected;
    } cases[] = {
        {{-10, -20}, {0, 0}},  {{1300, 100}, {1280, 100}}, {{100, 700}, {100, 600}},
        {{-3, 900}, {0, 600}}, {{50, 60}, {50, 60}},
    };
    for (const Case& c : cases) {
        const WindowHandle w = host.addGame(c.origin, "s", "n");
        place(w, 0);
        EXPECT_EQ(clientOrigin(w), c.expected);
        EXPECT_FALSE(platform.isWindowEnabled(w));
        EXPECT_TRUE(platform.isTopmost(w));
        // Destroying the window keeps each case to a single game on the desktop.
        platform.destroyWindow(w);
    }
}

// Client origins of the windows placed one after another on empty tiles.
TEST_F(WindowsTest, SixWindowsFillTheTilesInTurn) {
    // The desktop keeps the windows placed in earlier iterations, so each new window takes the
    // first tile not yet occupied. On 1920 the tiles form three 640-wide columns in two rows, the
    // second row at y 484.
    struct Case {
        int screenWidth;
        std::vector<Point> origins;
    } cases[] = {
        {1920, {{0, 0}, {640, 0}, {1280, 0}, {0, 484}, {640, 484}, {1280, 484}}},
        // Narrow: tile 3 is below tile 1, and tiles 4 and 5 share a place, so
        // the fifth and sixth windows land on the fourth.
        {1600, {{0, 0}, {640, 0}, {0, 484}, {640, 484}, {640, 484}, {640, 484}}},
    };
    for (const Case& c : cases) {
        FakePlatform p{Size{c.screenWidth, 1080}};
        sim::FakeGameHost h{p};
        for (std::size_t i = 0; i < c.origins.size(); ++i) {
            // Window i starts at (100 + 13 * i, 300), which is on no tile and not where an earlier
            // window started.
            const WindowHandle w = h.addGame(Point{100 + static_cast<int>(i) * 13, 300}, "s", "n");
            ASSERT_TRUE(placeGameWindow(p, signature, w, p.dcOf(w), 1));
            Point o;
            p.dcOrigin(p.dcOf(w), o);
            EXPECT_EQ(o, c.origins[i]) << c.screenWidth << " window " << i + 1;
        }
    }
}

// A window already on tile 2 at (640, 0) is not moved. Once all six tiles hold a game, mode 1
// leaves a new window where it is.
TEST_F(WindowsTest, AWindowOnItsTileStaysAndAFullScreenMovesNothing) {
    const WindowHandle onTile = host.addGame(Point{640, 0}, "s", "n");
    place(onTile, 1);
    EXPECT_EQ(clientOrigin(onTile), (Point{640, 0}));
    // A window at (1280, 0) on a narrow screen is tile 3, whose place there is below tile 1.
    {
        FakePlatform p{Size{1600, 1080}};
        sim::FakeGameHost h{p};
        const WindowHandle w = h.addGame(Point{1280, 0}, "s", "n");
        ASSERT_TRUE(placeGameWindow(p, signature, w, p.dcOf(w), 1));
        Point o;
        p.dcOrigin(p.dcOf(w), o);
        EXPECT_EQ(o, (Point{0, 484}));
    }
    // Together with onTile at (640, 0), these five fill every tile of the 1920 screen.
    for (Point o : {Point{0, 0}, Point{1280, 0}, Point{0, 484}, Point{640, 484}, Point{1280, 484}}) {
        host.addGame(o, "s", "n");
    }
    const WindowHandle late = host.addGame(Point{200, 300}, "s", "n");
    place(late, 1);
    EXPECT_EQ(clientOrigin(late), (Point{200, 300})) << "all six tiles marked";
}

// An existing window at tile 1's place blocks that tile only when it has the game's class and a
// long enough title. Ten bytes do not block, while eleven bytes and six double-byte characters
// (twelve bytes) do. A game title under another class never blocks. The placed window lands on
// tile 1 at (0, 0) or tile 2 at (640, 0).
TEST_F(WindowsTest, OnlyGameClassWindowsWithElevenByteTitlesOccupyATile) {
    struct Case {
        const char* className;
        std::string title;
        Point expected;  // where the placed window goes
    } cases[] = {
        {"WSGAME", "0123456789", {0, 0}},
        {"WSGAME", "0123456789A", {640, 0}},
        {"Notepad", gbk("梦幻西游ONLINE - a - b[c]"), {0, 0}},
        {"WSGAME", gbk("一二三四五六"), {640, 0}},
    };
    for (const Case& c : cases) {
        FakePlatform p{Size{1920, 1080}};
        sim::FakeGameHost h{p};
        // The extra window sits at tile 1's client origin before the game window is placed.
        p.addTitledWindow(c.className, c.title, 9, Point{0, 0});
        const WindowHandle w = h.addGame(Point{300, 300}, "s", "n");
        ASSERT_TRUE(placeGameWindow(p, signature, w, p.dcOf(w), 1));
        Point o;
        p.dcOrigin(p.dcOf(w), o);
        EXPECT_EQ(o, c.expected) << c.className << " " << c.title.size();
    }
}

// With an empty signature, the first placement measures the cursor once and stores its bytes.
// Later placements of any window, including the first one again, reuse those bytes and send
// nothing more.
TEST(Calibration, MeasuresTheCursorOncePerRun) {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    CursorSignature signature;
    const WindowHandle first = host.addGame(Point{300, 300}, "s", "a");
    const WindowHandle second = host.addGame(Point{300, 300}, "s", "b");
    ASSERT_TRUE(placeGameWindow(platform, signature, first, platform.dcOf(first), 1));
    EXPECT_EQ(signature.bytes(), (std::vector<std::uint8_t>{152, 240, 224, 176, 156, 88}));
    ASSERT_EQ(host.game(first).journal().size(), 1u);
    // The one measuring message aims at the client centre: lParam holds y in the high 16 bits and
    // x in the low, so (320, 240) in a 640 by 480 client gives 240 * 65536 + 320.
    EXPECT_EQ(host.game(first).journal()[0].lParam, 240u * 65536 + 320);

    ASSERT_TRUE(placeGameWindow(platform, signature, second, platform.dcOf(second), 1));
    EXPECT_TRUE(host.game(second).journal().empty()) << "no second calibration";
    ASSERT_TRUE(placeGameWindow(platform, signature, first, platform.dcOf(first), 1));
    EXPECT_EQ(host.game(first).journal().size(), 1u);
}

// Whether the cursor stays hidden, the window is minimised or it is no longer visible, the
// measurement waits out kCursorCalibrationLimitMs on the fake clock and gives up. Placement
// returns false and the signature stays empty. The window keeps the disabled, topmost state that
// placement gave it before measuring.
TEST(Calibration, GivesUpAfterItsBoundWhenTheCursorNeverShows) {
    enum class Fault { HiddenCursor, Minimised, Closed };
    for (Fault fault : {Fault::HiddenCursor, Fault::Minimised, Fault::Closed}) {
        FakePlatform platform{Size{1920, 1080}};
        sim::FakeGameHost host{platform};
        CursorSignature signature;
        const WindowHandle w = host.addGame(Point{0, 0}, "s", "a");
        const DeviceContext dc = platform.dcOf(w);
        // 1 << 30 frames outlasts any wait the limit allows, so in this case the cursor never
        // shows.
        if (fault == Fault::HiddenCursor) host.game(w).hideCursorForFrames(1 << 30);
        if (fault == Fault::Minimised) host.minimise(w);
        if (fault == Fault::Closed) platform.window(w).visible = false;
        const std::uint32_t t0 = platform.tickCount();
        EXPECT_FALSE(placeGameWindow(platform, signature, w, dc, 1)) << static_cast<int>(fault);
        const std::uint32_t spent = platform.tickCount() - t0;
        EXPECT_GE(spent, static_cast<std::uint32_t>(kCursorCalibrationLimitMs));
        // The overrun past the limit must stay under 400 ms, so the give-up is bounded on both
        // sides.
        EXPECT_LT(spent, static_cast<std::uint32_t>(kCursorCalibrationLimitMs) + 400);
        EXPECT_TRUE(signature.empty());
        EXPECT_FALSE(platform.isWindowEnabled(w));
        EXPECT_TRUE(platform.isTopmost(w));
    }
}

}  // namespace
}  // namespace fr
