/*
 * Tests how the message area's characters are recognised. The program builds reference masks by
 * drawing each character on its own drawing panel, while the simulator draws message lines with a
 * second panel into a fake game window. `readCellMask` turns one cell of that window into a 0/1
 * vector, and `cellMasksEqual` compares it with the references. The tests check that the masks are
 * distinct, that simulated text reads as the right mask, how blank and dot cells read, that a
 * single pixel changes the result, which colours count as ink, and how covered windows, short
 * masks and the mask font behave.
 */
#include "automation/message_lines.h"

#include <gtest/gtest.h>

#include "automation/fishing_worker.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/fake/fake_platform.h"
#include "shell/process_state.h"
#include "sim/canvas.h"
#include "sim/draw/recognition_draw.h"
#include "sim/game_look.h"
#include "tests/support/gbk.h"

namespace fr {
namespace {

// The fishing view's top within the window; the same value is passed to the view's drawing, to
// `gameCell` and to `readCellMask`.
constexpr int kViewTop = 22;

// The reference characters in the order their masks are built, each with the
// name the program looks it up by.
struct RefChar {
    const char* utf8;
    MessageChar name;
};
using MC = MessageChar;
// The order must follow the index order of `masks.chars`; the mask test checks Fish at index 4 and
// Move at 28.
constexpr RefChar kRefChars[kMessageCharCount] = {
    {"了", MC::Le},      {"收", MC::Shou},   {"溅", MC::Splash},  {"得", MC::De},    {"鱼", MC::Fish},
    {"竿", MC::Rod},     {"钩", MC::Hook},   {"漂", MC::Float},   {"遇", MC::Meet},  {"水", MC::Water},
    {"发", MC::Fa},      {"现", MC::Xian},   {"面", MC::Surface}, {"静", MC::Still}, {"奇", MC::Odd},
    {"异", MC::Strange}, {"好", MC::Good},   {"财", MC::Wealth},  {"大", MC::Big},   {"海", MC::Sea},
    {"相", MC::Xiang},   {"宫", MC::Palace}, {"象", MC::Image},   {"什", MC::Shen},  {"么", MC::Me},
    {"下", MC::Below},   {"弯", MC::Bend},   {"沉", MC::Sink},    {"动", MC::Move},
};

// Where the game writes cell (column, line) of the message area whose
// column starts at columnX: 12-pixel cells from the column's left edge.
Point gameCell(int columnX, int column, int line) {
    return Point{columnX + 12 * (column - 1),
                 kViewTop + sim::look::kMessageLineTops[static_cast<std::size_t>(line - 1)]};
}

struct MessageFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    WindowHandle window = platform.addWindow(Point{100, 50}, Size{640, 480}, rgb(90, 120, 60));
    DeviceContext dc = platform.dcOf(window);
    sim::Canvas canvas{640, 480, platform.window(window).pixels.data()};
    FakeDrawPanel programPanel;  // the main window's
    FakeDrawPanel simPanel;      // the simulated game's
    // Built after both panels because members are initialised in declaration order, so
    // `programPanel` already exists when the masks are drawn.
    MessageMasks masks = buildMessageMasks(programPanel);

    MessageFixture() { sim::drawFishingView(canvas, kViewTop); }

    CellMask cell(int columnX, int column, int line) {
        return readCellMask(platform, dc, columnX, kViewTop, column, line);
    }
    // The masks the cell equals: -1 blank, -2 dot, else the character's index.
    std::vector<int> matches(const CellMask& c) const {
        std::vector<int> found;
        // Every matching mask is collected, not just the first, so a cell equal to two masks would
        // show up as two entries.
        if (cellMasksEqual(c, masks.blank)) found.push_back(-1);
        if (cellMasksEqual(c, masks.dot)) found.push_back(-2);
        for (int i = 0; i < kMessageCharCount; ++i) {
            if (cellMasksEqual(c, masks.chars[static_cast<std::size_t>(i)])) found.push_back(i);
        }
        return found;
    }
};

TEST_F(MessageFixture, TheReferenceMasksAreDistinctAndInked) {
    // A cell mask has 132 entries, 12 columns by the 11 rows that are read. In the dot mask, index
    // 13 = 1 * 12 + 1 is the bit for the dot pixel drawn at (1, 9) in `BlankAndDotCells`.
    EXPECT_EQ(masks.blank, CellMask(132, 0));
    CellMask dot(132, 0);
    dot[13] = 1;
    EXPECT_EQ(masks.dot, dot);
    for (int i = 0; i < kMessageCharCount; ++i) {
        const CellMask& m = masks.chars[static_cast<std::size_t>(i)];
        ASSERT_EQ(m.size(), 132u) << i;
        EXPECT_EQ(matches(m), std::vector<int>{i}) << "character " << i << " equals another mask";
    }
    EXPECT_EQ(masks.of(MessageChar::Fish), masks.chars[4]);
    EXPECT_EQ(masks.of(MessageChar::Move), masks.chars[28]);
}

TEST_F(MessageFixture, EachCharacterAsTheSimulatorDrawsItReadsAsItsMask) {
    for (int i = 0; i < kMessageCharCount; ++i) {
        SCOPED_TRACE(kRefChars[i].utf8);
        const int line = i % 4 + 1;
        const int columnX = sim::kViewColumns[static_cast<std::size_t>(i % 5)];
        // The character first, a second one after it, as a message line runs on.
        const int next = (i + 7) % kMessageCharCount;
        // `drawMessageLine` takes GBK bytes, so the UTF-8 reference text is converted first.
        const std::string text = testing::gbk(kRefChars[i].utf8) + testing::gbk(kRefChars[next].utf8);
        // Redraws the empty view so the previous character's line is wiped.
        sim::drawFishingView(canvas, kViewTop);
        sim::drawMessageLine(canvas, simPanel, columnX, kViewTop, line, text);
        const CellMask first = cell(columnX, 1, line);
        EXPECT_EQ(matches(first), std::vector<int>{i});
        EXPECT_TRUE(cellMasksEqual(first, masks.of(kRefChars[i].name)));
        EXPECT_EQ(matches(cell(columnX, 2, line)), std::vector<int>{next});
        // Drawing on one line must leave the same column's other lines blank.
        for (int other = 1; other <= 4; ++other) {
            if (other != line) {
                EXPECT_EQ(matches(cell(columnX, 1, other)), std::vector<int>{-1}) << "line " << other;
            }
        }
    }
}

TEST_F(MessageFixture, BlankAndDotCells) {
    EXPECT_EQ(matches(cell(139, 1, 3)), std::vector<int>{-1});
    const Point o = gameCell(139, 1, 3);
    canvas.set(o.x + 1, o.y + 9, sim::kMessageInk);
    EXPECT_EQ(matches(cell(139, 1, 3)), std::vector<int>{-2});
    canvas.set(o.x + 1, o.y + 11, sim::kMessageInk);  // the twelfth row is never read
    EXPECT_EQ(matches(cell(139, 1, 3)), std::vector<int>{-2});
}

TEST_F(MessageFixture, OneInkPixelMoreOrFewerEqualsNoMask) {
    sim::drawMessageLine(canvas, simPanel, 12, kViewTop, 2, testing::gbk("鱼"));
    const Point o = gameCell(12, 1, 2);
    ASSERT_EQ(matches(cell(12, 1, 2)), std::vector<int>{4});
    // The first ink pixel and the first blank pixel of the cell, top row first.
    Point ink{-1, -1};
    Point blank{-1, -1};
    // Only 11 rows are scanned, because the twelfth row of a cell is not part of the mask.
    for (int y = o.y; y < o.y + 11; ++y) {
        for (int x = o.x; x < o.x + 12; ++x) {
            const bool isInk = isInkPixel(platform.getPixel(dc, x, y));
            if (isInk && ink.x < 0) ink = {x, y};
            if (!isInk && blank.x < 0) blank = {x, y};
        }
    }
    const ColorRef saved = canvas.get(ink.x, ink.y);
    canvas.set(ink.x, ink.y, sim::kMessageGround);
    EXPECT_TRUE(matches(cell(12, 1, 2)).empty()) << "one fewer";
    // The ink pixel is restored before the blank one is inked, so each check differs from the
    // character by exactly one pixel.
    canvas.set(ink.x, ink.y, saved);
    canvas.set(blank.x, blank.y, sim::kMessageInk);
    EXPECT_TRUE(matches(cell(12, 1, 2)).empty()) << "one more";
}

// From the cases, ink is any colour with blue and green both 0 and red at most 254; the invalid
// colour also counts as ink.
TEST_F(MessageFixture, InkIsBlackOrDarkRedOnly) {
    struct Case {
        ColorRef colour;
        bool ink;
    } cases[] = {
        {sim::bgr(0, 0, 0), true},  {sim::bgr(0, 0, 254), true}, {sim::bgr(0, 0, 255), false},
        {sim::bgr(1, 0, 0), false}, {sim::bgr(0, 1, 0), false},  {sim::bgr(0, 0, 248), true},
        {kClrInvalid, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isInkPixel(c.colour), c.ink) << std::hex << c.colour;
    // Through a cell: one pixel of each kind at the dot's place.
    const Point o = gameCell(266, 2, 4);
    for (const Case& c : cases) {
        // Skipped here; the covered-window test below reaches unreadable pixels by covering the
        // game window instead.
        if (c.colour == kClrInvalid) continue;
        // Every case overwrites the same dot pixel, so only the current case's colour is in the
        // cell.
        canvas.set(o.x + 1, o.y + 9, c.colour);
        EXPECT_EQ(cellMasksEqual(cell(266, 2, 4), masks.dot), c.ink) << std::hex << c.colour;
    }
}

TEST_F(MessageFixture, ACoveredCellReadsAsAllInk) {
    // Another window over the message area: its pixels cannot be read.
    platform.addWindow(Point{100, 50 + 300}, Size{640, 180}, rgb(255, 255, 255));
    const CellMask c = cell(12, 1, 1);
    // Every covered pixel reads as ink, giving 132 ones, which matches no reference mask.
    EXPECT_EQ(c, CellMask(132, 1));
    EXPECT_TRUE(matches(c).empty());
}

// A font that draws smaller than a cell: 11 x 11 glyphs.
class SmallFontPanel : public FakeDrawPanel {
public:
    Size measureText(std::string_view gbk) override {
        const Size s = FakeDrawPanel::measureText(gbk);
        // One pixel smaller each way turns 12 x 12 glyphs into 11 x 11, so each mask has 121
        // entries.
        return {s.width - 1, s.height - 1};
    }
};

TEST(MessageMasks, AMaskShorterThanACellEqualsNothing) {
    SmallFontPanel panel;
    const MessageMasks masks = buildMessageMasks(panel);
    for (const CellMask& m : masks.chars) {
        EXPECT_EQ(m.size(), 121u);
        // A mask shorter than 132 entries is never equal to anything, not even itself, and padding
        // one side of the comparison with zeros does not help.
        EXPECT_FALSE(cellMasksEqual(m, m));
        CellMask padded = m;
        padded.resize(132, 0);
        EXPECT_FALSE(cellMasksEqual(padded, m));
    }
}

TEST(MessageMasks, BuildingSetsThePanelsFontToSongNinePoints) {
    FakeDrawPanel panel;
    // Whatever font the panel held before, building the masks replaces it.
    panel.setFont(PanelFont{"x", 20});
    buildMessageMasks(panel);
    EXPECT_EQ(panel.font().face, testing::gbk("宋体"));
    EXPECT_EQ(panel.font().points, 9);
}

}  // namespace
}  // namespace fr
