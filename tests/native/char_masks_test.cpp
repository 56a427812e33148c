/*
 * Tests for renderCharMask, which turns a panel's rendering of a text into a mask of one byte per
 * pixel. A pixel is 1 only when it equals the panel's text colour exactly, and rows run bottom-up
 * with no row padding. ScriptedPanel supplies a fixed top-down picture as a bottom-up, padded BGR
 * snapshot, so edge colours can be tested. The other tests use FakeDrawPanel, whose glyph sizes
 * pin the mask's extent and show when the requested font is applied.
 */
#include "game/char_masks.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_draw_panel.h"
#include "tests/support/gbk.h"

namespace fr {
namespace {

// A panel that shows a snapshot chosen by the test, for the colours a font
// engine may leave at glyph edges.
class ScriptedPanel : public DrawPanel {
public:
    // The pixels are given top-down, and measureText reports the fixed w x h for any text.
    ScriptedPanel(int w, int h, std::vector<ColorRef> topDown) : w_(w), h_(h), pixels_(std::move(topDown)) {}
    void setFont(const PanelFont& f) override { font = f; }
    Size measureText(std::string_view) override { return {w_, h_}; }
    void resize(Size s) override { size_ = s; }
    Size size() const override { return size_; }
    void clear() override {}
    void drawText(int, int, std::string_view) override {}
    PanelSnapshot snapshot() override {
        PanelSnapshot s{size_.width, size_.height, {}};
        // Rows are padded to a multiple of 4 bytes: width 13 gives 39 bytes, which become (39 + 3)
        // / 4 * 4 = 40.
        const std::size_t rowSize = static_cast<std::size_t>((size_.width * 3 + 3) / 4 * 4);
        s.bgr.assign(rowSize * static_cast<std::size_t>(size_.height), 0);
        for (int row = 0; row < size_.height; ++row) {
            for (int x = 0; x < size_.width; ++x) {
                // Snapshot row 0 is the picture's bottom row, so the row index is flipped.
                const ColorRef c = pixels_[static_cast<std::size_t>((size_.height - 1 - row) * w_ + x)];
                std::uint8_t* px = &s.bgr[static_cast<std::size_t>(row) * rowSize + static_cast<std::size_t>(x) * 3];
                // ColorRef keeps red in the low byte and blue in bits 16..23, so blue goes to
                // px[0].
                px[0] = static_cast<std::uint8_t>(c >> 16);
                px[1] = static_cast<std::uint8_t>(c >> 8);
                px[2] = static_cast<std::uint8_t>(c);
            }
        }
        return s;
    }
    ColorRef textColour() const override { return 0; }
    PanelFont font;

private:
    int w_;
    int h_;
    // snapshot() follows size_, which stays empty until resize. The mask's size and the check at
    // the end of the first test rely on the panel being resized to the measured extent.
    Size size_;
    std::vector<ColorRef> pixels_;
};

TEST(CharMask, OnlyExactTextColourIsInkAndRowsRunBottomUp) {
    // 13 pixels wide: 39 bytes a row, padded to 40 in the snapshot.
    const int w = 13;
    const int h = 3;
    std::vector<ColorRef> px(static_cast<std::size_t>(w * h), 0x00FFFFFF);
    px[0] = 0;           // top-left: black
    // (1, 1, 1) and, below, a colour one unit off black must not count as ink.
    px[2] = 0x00010101;  // top row: grey (1, 1, 1)
    px[w * 2 + 12] = 0;  // bottom-right: black
    px[w + 5] = 0x00000001;
    ScriptedPanel panel(w, h, px);
    const auto mask = renderCharMask(panel, "x", PanelFont{}, false);
    ASSERT_EQ(mask.size(), static_cast<std::size_t>(w * h)) << "no padding in the mask";
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(w * h), 0);
    // Bottom row first: pixel (12, 2) lands at index 12, and the top-left pixel lands at 2 * 13 +
    // 0 = 26.
    expected[12] = 1;         // bottom row first: the bottom-right pixel
    expected[2 * w + 0] = 1;  // the top row last
    EXPECT_EQ(mask, expected);
    EXPECT_EQ(panel.size(), (Size{w, h}));
}

TEST(CharMask, FakePanelMaskIsTheDrawnGlyph) {
    FakeDrawPanel panel;
    const std::string text = testing::gbk("鱼");
    const auto mask = renderCharMask(panel, text, PanelFont{}, false);
    const Size s = panel.size();
    ASSERT_EQ(s, (Size{12, 12}));
    ASSERT_EQ(mask.size(), 144u);
    int ink = 0;
    for (int row = 0; row < s.height; ++row) {
        for (int x = 0; x < s.width; ++x) {
            // panel.pixel is addressed top-down, while the mask is bottom-up.
            const bool black = panel.pixel(x, s.height - 1 - row) == 0;
            EXPECT_EQ(mask[static_cast<std::size_t>(row * s.width + x)], black ? 1 : 0);
            ink += black;
        }
    }
    EXPECT_GT(ink, 10);
}

TEST(CharMask, TheFontIsAppliedOnlyWhenAsked) {
    FakeDrawPanel panel;
    const std::string text = testing::gbk("水");
    const PanelFont big{testing::gbk("宋体"), 12};  // 16 pixels
    renderCharMask(panel, text, big, false);
    EXPECT_EQ(panel.size(), (Size{12, 12})) << "the panel's own font";
    // With the flag false, the panel keeps its default of 9 points.
    EXPECT_EQ(panel.font().points, 9);
    const auto mask = renderCharMask(panel, text, big, true);
    EXPECT_EQ(panel.size(), (Size{16, 16}));
    EXPECT_EQ(mask.size(), 256u);
    EXPECT_EQ(panel.font().points, 12);
}

TEST(CharMask, AWholeNameIsOneMaskOfItsExtent) {
    FakeDrawPanel panel;
    const std::string name = testing::gbk("钓鱼翁") + "ab";
    const auto mask = renderCharMask(panel, name, PanelFont{}, false);
    // Three 12-wide glyphs and two 6-wide letters give one 48 x 12 mask of 576 bytes.
    EXPECT_EQ(panel.size(), (Size{3 * 12 + 2 * 6, 12}));
    EXPECT_EQ(mask.size(), static_cast<std::size_t>(48 * 12));
}

}  // namespace
}  // namespace fr
