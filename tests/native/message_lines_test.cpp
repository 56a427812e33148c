#include "automation/message_lines.h"

#include <gtest/gtest.h>

#include "automation/fishing_worker.h"
#include "game/recognition_texts.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/fake/fake_platform.h"
#include "shell/process_state.h"
#include "sim/canvas.h"
#include "sim/draw/recognition_draw.h"

namespace fr {
namespace {

constexpr int kViewTop = 22;

struct MessageFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    WindowHandle window = platform.addWindow(Point{100, 50}, Size{640, 480}, rgb(90, 120, 60));
    DeviceContext dc = platform.dcOf(window);
    sim::Canvas canvas{640, 480, platform.window(window).pixels.data()};
    FakeDrawPanel programPanel;  // the main window's
    FakeDrawPanel simPanel;      // the simulated game's
    MessageMasks masks = buildMessageMasks(programPanel);

    MessageFixture() { sim::drawFishingView(canvas, kViewTop); }

    CellMask cell(int columnX, int column, int line) {
        return readCellMask(platform, dc, columnX, kViewTop, column, line);
    }
    // The masks the cell equals: -1 blank, -2 dot, else the character's index.
    std::vector<int> matches(const CellMask& c) const {
        std::vector<int> found;
        if (cellMasksEqual(c, masks.blank)) found.push_back(-1);
        if (cellMasksEqual(c, masks.dot)) found.push_back(-2);
        for (int i = 0; i < kMessageCharCount; ++i) {
            if (cellMasksEqual(c, masks.chars[static_cast<std::size_t>(i)])) found.push_back(i);
        }
        return found;
    }
};

TEST_F(MessageFixture, TheReferenceMasksAreDistinctAndInked) {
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
        const int line = i % 4 + 1;
        const int columnX = sim::kViewColumns[static_cast<std::size_t>(i % 5)];
        // The character first, a second one after it, as a message line runs on.
        const std::string text =
            std::string(texts::kMessageChars[i]) + texts::kMessageChars[(i + 7) % kMessageCharCount];
        sim::drawFishingView(canvas, kViewTop);
        sim::drawMessageLine(canvas, simPanel, columnX, kViewTop, line, text);
        EXPECT_EQ(matches(cell(columnX, 1, line)), std::vector<int>{i}) << "character " << i;
        EXPECT_EQ(matches(cell(columnX, 2, line)), std::vector<int>{(i + 7) % kMessageCharCount});
        for (int other = 1; other <= 4; ++other) {
            if (other != line) {
                EXPECT_EQ(matches(cell(columnX, 1, other)), std::vector<int>{-1}) << "line " << other;
            }
        }
    }
}

TEST_F(MessageFixture, BlankAndDotCells) {
    EXPECT_EQ(matches(cell(139, 1, 3)), std::vector<int>{-1});
    const Point o = messageCellOrigin(139, kViewTop, 1, 3);
    canvas.set(o.x + 1, o.y + 9, sim::kMessageInk);
    EXPECT_EQ(matches(cell(139, 1, 3)), std::vector<int>{-2});
    canvas.set(o.x + 1, o.y + 11, sim::kMessageInk);  // the twelfth row is never read
    EXPECT_EQ(matches(cell(139, 1, 3)), std::vector<int>{-2});
}

TEST_F(MessageFixture, OneInkPixelMoreOrFewerEqualsNoMask) {
    sim::drawMessageLine(canvas, simPanel, 12, kViewTop, 2, texts::kMessageChars[4]);
    const Point o = messageCellOrigin(12, kViewTop, 1, 2);
    ASSERT_EQ(matches(cell(12, 1, 2)), std::vector<int>{4});
    // The first ink pixel and the first blank pixel of the cell, top row first.
    Point ink{-1, -1};
    Point blank{-1, -1};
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
    canvas.set(ink.x, ink.y, saved);
    canvas.set(blank.x, blank.y, sim::kMessageInk);
    EXPECT_TRUE(matches(cell(12, 1, 2)).empty()) << "one more";
}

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
    const Point o = messageCellOrigin(266, kViewTop, 2, 4);
    for (const Case& c : cases) {
        if (c.colour == kClrInvalid) continue;
        canvas.set(o.x + 1, o.y + 9, c.colour);
        EXPECT_EQ(cellMasksEqual(cell(266, 2, 4), masks.dot), c.ink) << std::hex << c.colour;
    }
}

TEST_F(MessageFixture, ACoveredCellReadsAsAllInk) {
    // Another window over the message area: its pixels cannot be read.
    platform.addWindow(Point{100, 50 + 300}, Size{640, 180}, rgb(255, 255, 255));
    const CellMask c = cell(12, 1, 1);
    EXPECT_EQ(c, CellMask(132, 1));
    EXPECT_TRUE(matches(c).empty());
}

// A font that draws smaller than a cell: 11 x 11 glyphs.
class SmallFontPanel : public FakeDrawPanel {
public:
    Size measureText(std::string_view gbk) override {
        const Size s = FakeDrawPanel::measureText(gbk);
        return {s.width - 1, s.height - 1};
    }
};

TEST(MessageMasks, AMaskShorterThanACellEqualsNothing) {
    SmallFontPanel panel;
    const MessageMasks masks = buildMessageMasks(panel);
    for (const CellMask& m : masks.chars) {
        EXPECT_EQ(m.size(), 121u);
        EXPECT_FALSE(cellMasksEqual(m, m));
        CellMask padded = m;
        padded.resize(132, 0);
        EXPECT_FALSE(cellMasksEqual(padded, m));
    }
}

TEST(MessageMasks, BuildingSetsThePanelsFontToSongNinePoints) {
    FakeDrawPanel panel;
    panel.setFont(PanelFont{"x", 20});
    buildMessageMasks(panel);
    EXPECT_EQ(panel.font().face, texts::kFontSong);
    EXPECT_EQ(panel.font().points, 9);
}

}  // namespace
}  // namespace fr
