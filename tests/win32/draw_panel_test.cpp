// The drawing panel on the real GDI: the reference masks must come out of the
// font that stands for 宋体 (under wine the prefix maps it to AR PL UMing CN),
// so a missing or smoothed font fails here instead of recognising nothing.
#include "platform/win32/win32_draw_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "automation/message_lines.h"
#include "game/char_masks.h"
#include "game/recognition_texts.h"
#include "platform/win32/win32_platform.h"
#include "sim/canvas.h"
#include "sim/draw/recognition_draw.h"
#include "tests/support/gbk.h"
#include "tests/win32/test_window.h"

namespace fr {
namespace {

// Each message character's mask must fill a whole cell, carry more than eight inked pixels and
// differ from every earlier mask; comparing only with j < i checks each pair once.
TEST(Win32DrawPanel, TheReferenceMasksAreInkedAndPairwiseDistinct) {
    Win32DrawPanel panel;
    const MessageMasks masks = buildMessageMasks(panel);
    for (int i = 0; i < kMessageCharCount; ++i) {
        const CellMask& m = masks.chars[static_cast<std::size_t>(i)];
        ASSERT_EQ(m.size(), kCellMaskSize) << "character " << i << " drew smaller than a cell";
        EXPECT_GT(std::count(m.begin(), m.end(), 1), 8) << "character " << i << " has almost no ink";
        for (int j = 0; j < i; ++j) {
            EXPECT_FALSE(cellMasksEqual(m, masks.chars[static_cast<std::size_t>(j)])) << i << " equals " << j;
        }
    }
}

TEST(Win32DrawPanel, TextIsDrawnWithoutSmoothing) {
    Win32DrawPanel panel;
    panel.setFont(PanelFont{texts::kFontSong, 9});
    // Character 4 in the 9-point Song font must measure exactly 12 pixels wide and 12 or 13 high.
    const Size s = panel.measureText(texts::kMessageChars[4]);
    EXPECT_EQ(s.height >= 12 && s.height <= 13, true) << s.height;
    EXPECT_EQ(s.width, 12);
    // After drawing the same character, the snapshot has to keep the measured size, so its pixels
    // can be checked one by one below.
    renderCharMask(panel, texts::kMessageChars[4], PanelFont{}, false);
    const PanelSnapshot shot = panel.snapshot();
    ASSERT_EQ(shot.width, s.width);
    ASSERT_EQ(shot.height, s.height);
    // Snapshot rows are 3-byte BGR padded to a multiple of four: a 12-pixel row is 36 bytes,
    // already aligned, while a 13-pixel one would be 39 rounded up to 40.
    const std::size_t rowSize = static_cast<std::size_t>((s.width * 3 + 3) / 4 * 4);
    ASSERT_EQ(shot.bgr.size(), rowSize * static_cast<std::size_t>(s.height));
    for (int row = 0; row < s.height; ++row) {
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* px =
                &shot.bgr[static_cast<std::size_t>(row) * rowSize + static_cast<std::size_t>(x) * 3];
            const bool black = px[0] == 0 && px[1] == 0 && px[2] == 0;
            const bool white = px[0] == 255 && px[1] == 255 && px[2] == 255;
            // Any pixel that is neither pure black nor pure white means the glyph was drawn with
            // smoothing.
            EXPECT_TRUE(black || white) << "a smoothed pixel at " << x << "," << row;
        }
    }
}

TEST(Win32DrawPanel, ThePanelTakesTheTextsSize) {
    Win32DrawPanel panel;
    // A three-character name in GBK; the width check below asks for at least 36, three times the
    // 12 measured for one character above.
    const std::string name = testing::gbk("钓鱼翁");
    const auto mask = renderCharMask(panel, name, PanelFont{texts::kFontSong, 9}, true);
    const Size s = panel.size();
    // After rendering, the panel takes the text's measured size, and the mask holds one entry per
    // pixel of it.
    EXPECT_EQ(s, panel.measureText(name));
    EXPECT_EQ(mask.size(), static_cast<std::size_t>(s.width * s.height));
    EXPECT_GE(s.width, 36);
}

// The message cells a window's run loop reads in one pass, read from a real
// window that shows the simulator's message lines: each reads as its mask.
TEST(Win32DrawPanel, MessageCellsOfARealWindowMatchTheMasks) {
    Win32DrawPanel programPanel;
    const MessageMasks masks = buildMessageMasks(programPanel);
    Win32DrawPanel simPanel;
    // One flat background colour, so only the fishing view and the message lines drawn next differ
    // from it.
    std::vector<ColorRef> pixels(640u * 480u, sim::bgr(90, 120, 60));
    sim::Canvas canvas{640, 480, pixels.data()};
    sim::drawFishingView(canvas, 22);
    for (int line = 1; line <= 4; ++line) {
        const std::string text = std::string(texts::kMessageChars[line * 3]) + texts::kMessageChars[line * 3 + 1];
        sim::drawMessageLine(canvas, simPanel, 12, 22, line, text);
    }
    // The canvas is painted into a real window at (300, 200) and pumped, so the paint has landed
    // before any pixel is read back.
    testing::PaintedWindow window(300, 200, 640, 480, pixels);
    testing::PaintedWindow::pump();
    Win32Platform platform;
    win32::ScopedGetDC dc(window.handle());
    // The window's screen DC is passed on as the program's DeviceContext, so the cells are read
    // the way the run loop reads them.
    const auto d = reinterpret_cast<DeviceContext>(dc.get());
    for (int line = 1; line <= 4; ++line) {
        // Column 1 of each line must read as its first character's mask, column 2 as its second.
        EXPECT_TRUE(
            cellMasksEqual(readCellMask(platform, d, 12, 22, 1, line), masks.chars[static_cast<std::size_t>(line * 3)]))
            << "line " << line;
        EXPECT_TRUE(cellMasksEqual(readCellMask(platform, d, 12, 22, 2, line),
                                   masks.chars[static_cast<std::size_t>(line * 3 + 1)]))
            << "line " << line;
    }

    // What the run loop pays per pass: the eight cells of columns 1 and 2.
    std::vector<double> micros;
    // Twenty-five timed passes over the eight cells; after sorting, element 12 is the median, so
    // one slow pass does not sway the figure.
    for (int round = 0; round < 25; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int column = 1; column <= 2; ++column) {
            for (int line = 1; line <= 4; ++line) (void)readCellMask(platform, d, 12, 22, column, line);
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("[ message area ] 8 cells through GetPixel: median %.0f us\n", micros[micros.size() / 2]);
    // The median, in whole microseconds, goes into the test's XML report as well as onto the
    // console.
    RecordProperty("message_area_median_us", static_cast<int>(micros[micros.size() / 2]));
}

}  // namespace
}  // namespace fr
