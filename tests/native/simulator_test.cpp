// The simulated game itself: its cursor, its layers and its journal must
// behave like the game, or the tests built on it prove nothing.
#include "sim/fake_game_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/input.h"
#include "game/screen_reading.h"
#include "tests/support/gbk.h"

namespace fr::sim {
namespace {

// The two neighbouring colours of the cursor sprite's calibration pair. The colour search below
// looks for the same six components in one sequence.
constexpr ColorRef kFirst = bgr(152, 240, 224);
constexpr ColorRef kSecond = bgr(176, 156, 88);

// A 1920x1080 desktop with one game window at (100, 100), whose client area is 640x480. window and
// game are set up in declaration order, after host.
class SimulatorTest : public ::testing::Test {
protected:
    FakePlatform platform{Size{1920, 1080}};
    FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{100, 100}, testing::gbk("一区"), testing::gbk("张三"), "42");
    GameClient& game = host.game(window);

    // Sends message 0x200 with the packed client point; that is how these tests move the game's
    // cursor.
    void move(int x, int y) { platform.sendMouseMessage(window, 0x200, 0, packPoint(x, y)); }
    // Reads one pixel of the window through its device context, so what is read is what the sprite
    // drew.
    ColorRef pixel(int x, int y) { return platform.getPixel(platform.dcOf(window), x, y); }
};

TEST_F(SimulatorTest, TheWindowLooksLikeAGameClient) {
    EXPECT_EQ(platform.windowClassName(window), "WSGAME");
    EXPECT_EQ(platform.windowTitle(window), testing::gbk("梦幻西游ONLINE - 一区 - 张三[42]"));
    const WindowHandle chat = host.chatWindow(window);
    EXPECT_EQ(platform.windowTitle(chat), testing::gbk("梦幻西游 聊天窗口"));
    EXPECT_EQ(platform.windowThreadId(chat), platform.windowThreadId(window));
    Rect client;
    ASSERT_TRUE(platform.clientRect(window, client));
    EXPECT_EQ(client, (Rect{0, 0, 640, 480}));
}

// The sprite's calibration pair shows at cursor point + (16, 16), clipped to
// the client; a cursor point outside the client shows no sprite at all.
TEST_F(SimulatorTest, CursorSpriteFollowsMovesAndIsClippedToTheClient) {
    struct Case {
        Point at;
        bool pairShown;
    } cases[] = {{{100, 100}, true}, {{0, 0}, true}, {{622, 463}, true}, {{623, 200}, false}, {{-1, 10}, false}};
    for (const Case& c : cases) {
        move(c.at.x, c.at.y);
        EXPECT_EQ(game.cursor(), c.at);
        const RunHit hit = findColourSequence(platform, platform.dcOf(window), 0, 0, 640, 480,
                                              std::vector<std::uint8_t>{152, 240, 224, 176, 156, 88}, 0);
        EXPECT_EQ(hit.found, c.pairShown) << c.at.x;
        if (c.pairShown) {
            EXPECT_EQ((Point{hit.x, hit.y}), (Point{c.at.x + 16, c.at.y + 16}));
            EXPECT_EQ(pixel(c.at.x + 16, c.at.y + 16), kFirst);
            EXPECT_EQ(pixel(c.at.x + 17, c.at.y + 16), kSecond);
        }
    }
    move(638, 478);  // the sprite lies almost wholly outside: clipped, not wrapped
    // Cursor at (638, 478): a sprite that wrapped to the client's other side would put the first
    // colour near the left edge. The clipped sprite must leave (0, 479) without it.
    EXPECT_NE(pixel(0, 479), kFirst);
}

// A layer that records each mouse input it gets into the caller's vector. It returns take; false
// lets the input reach the layer below.
struct RecordingLayer : Layer {
    std::vector<MouseInput>* seen;
    bool take;
    RecordingLayer(std::vector<MouseInput>* s, bool t) : seen(s), take(t) {}
    void draw(Canvas&, const ClientState&) const override {}
    bool mouse(ClientState&, const MouseInput& in) override {
        seen->push_back(in);
        return take;
    }
};

TEST_F(SimulatorTest, ButtonsActAtTheCursorAndTheTopLayerFirst) {
    std::vector<MouseInput> below;
    std::vector<MouseInput> above;
    // The layer added later is the one on top, and gets each input first.
    game.addLayer(std::make_unique<RecordingLayer>(&below, true));
    game.addLayer(std::make_unique<RecordingLayer>(&above, false));
    move(200, 150);
    platform.enableWindow(window, false);
    // The packed point of this message differs from the cursor at (200, 150). The test shows the
    // button acts at the cursor and not at that point.
    platform.sendMouseMessage(window, 0x201, 0, (300u << 16) | 400u);
    ASSERT_EQ(above.size(), 1u);
    ASSERT_EQ(below.size(), 1u) << "the top layer passed it on; disabled windows get buttons";
    EXPECT_EQ(below[0].action, MouseAction::LeftDown);
    EXPECT_EQ(below[0].at, (Point{200, 150})) << "never at the message's point";
    const JournalEntry last = game.journal().back();
    EXPECT_EQ(last.cursor, (Point{200, 150}));
    EXPECT_FALSE(last.enabled);
}

TEST_F(SimulatorTest, CursorKnobsOffsetLagAndHiddenFrames) {
    // An offset of (-50, 7) applied to a move to (300, 300) gives (250, 307).
    game.setCursorOffset(Point{-50, 7});
    move(300, 300);
    EXPECT_EQ(game.cursor(), (Point{250, 307}));

    game.setCursorOffset(Point{0, 0});
    // With a lag of 120 ms, the cursor keeps its old point until 120 ms of platform time have
    // passed. After 100 ms it has not moved yet; 20 ms later it has.
    game.setCursorLag(120);
    move(100, 100);
    EXPECT_EQ(game.cursor(), (Point{250, 307}));
    platform.sleep(100);
    EXPECT_EQ(game.cursor(), (Point{250, 307}));
    platform.sleep(20);
    EXPECT_EQ(game.cursor(), (Point{100, 100}));
    const JournalEntry landed = game.journal().back();
    EXPECT_EQ(landed.kind, JournalEntry::Kind::Landed) << "the journal shows where a late cursor arrived";
    EXPECT_EQ(landed.cursor, (Point{100, 100}));

    // Hidden for two frames: one sleep(1) still leaves it hidden, and the second sleep(1) draws it
    // again.
    game.hideCursorForFrames(2);
    EXPECT_FALSE(game.cursorDrawn());
    EXPECT_NE(pixel(116, 116), kFirst);
    platform.sleep(1);
    EXPECT_FALSE(game.cursorDrawn());
    platform.sleep(1);
    EXPECT_TRUE(game.cursorDrawn());
    EXPECT_EQ(pixel(116, 116), kFirst);
}

TEST_F(SimulatorTest, JournalRecordsTimeCursorAndState) {
    move(10, 20);
    platform.sleep(50);
    platform.setForegroundWindow(window);
    // The key comes after the 50 ms sleep and after the window became foreground. So the two
    // entries differ by 50 in time and only the second shows fg=1.
    platform.keyEvent(0x41, false);
    const auto j = game.journal();
    // Two entries, the move and the key; making the window foreground adds none.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[1].time - j[0].time, 50u);
    EXPECT_EQ(j[1].kind, JournalEntry::Kind::Key);
    EXPECT_TRUE(j[1].foreground);
    EXPECT_FALSE(j[0].foreground);
    EXPECT_NE(formatJournalEntry(j[1]).find("key vk=0x41 down cursor=10,20 enabled=1 fg=1"), std::string::npos)
        << formatJournalEntry(j[1]);
}

TEST_F(SimulatorTest, ACoveredWindowShowsNoCursor) {
    move(50, 50);
    // Covering the window must remove the sprite from what its DC shows.
    host.cover(window);
    const RunHit hit = findColourSequence(platform, platform.dcOf(window), 0, 0, 640, 480,
                                          std::vector<std::uint8_t>{152, 240, 224, 176, 156, 88}, 0);
    EXPECT_FALSE(hit.found);
}

// Hidden for a span of the host's clock, however many frames it takes.
TEST_F(SimulatorTest, TheCursorHiddenForATimeShowsAgainAfterIt) {
    move(100, 100);
    // Hidden for 60000 ms of the host's clock: still hidden after 59999 and drawn after the last
    // 1.
    game.hideCursorFor(60000);
    EXPECT_FALSE(game.cursorDrawn());
    platform.sleep(59999);
    EXPECT_FALSE(game.cursorDrawn());
    EXPECT_NE(pixel(116, 116), kFirst);
    platform.sleep(1);
    EXPECT_TRUE(game.cursorDrawn());
    EXPECT_EQ(pixel(116, 116), kFirst);
}

// A closed game's window and chat window are gone from the desktop; messages
// to it fail, the desktop's reads and frames go on, and the game stays readable.
TEST_F(SimulatorTest, AClosedGameLeavesTheDesktopAndKeepsItsRecord) {
    // A second game that must keep working after the first one closes.
    const WindowHandle other = host.addGame(Point{800, 100}, "s", "b", "2");
    const WindowHandle chat = host.chatWindow(window);
    move(10, 20);
    host.close(window);
    // The closed window refuses the message, and the failed send adds no journal entry.
    EXPECT_FALSE(platform.sendMouseMessage(window, 0x200, 0, packPoint(30, 40)));
    const std::vector<WindowHandle> shown = platform.visibleTopLevelWindows();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), window), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), chat), 0);
    platform.sleep(100);
    // After frames have passed, reading the closed window's pixels gives kClrInvalid.
    EXPECT_EQ(pixel(116, 116), kClrInvalid);
    platform.sendMouseMessage(other, 0x200, 0, packPoint(50, 60));
    EXPECT_EQ(host.game(other).cursor(), (Point{50, 60}));
    // Only the move to (10, 20) from before the close remains in the closed game's journal.
    EXPECT_EQ(game.journal().size(), 1u);
}

// A long session keeps only the recent records, trimmed by halves.
TEST_F(SimulatorTest, JournalLimitKeepsTheRecentEntries) {
    game.setJournalLimit(3);
    // Seven moves, to (0, 0) through (6, 6), with a limit of 3. The journal keeps at least three
    // entries and fewer than six, and the last three are (4, 4), (5, 5) and (6, 6).
    for (int k = 0; k < 7; ++k) move(k, k);
    const auto j = game.journal();
    ASSERT_GE(j.size(), 3u);
    EXPECT_LT(j.size(), 6u);
    EXPECT_EQ(j.back().cursor, (Point{6, 6}));
    EXPECT_EQ(j[j.size() - 3].cursor, (Point{4, 4}));
}

}  // namespace
}  // namespace fr::sim
