/*
 * Tests for findBitmap, matchBitmapRow and findFishingPanel against a fake 640x480 window filled
 * with a ground colour. The fixture paints pictures of random bright pixels into the window's
 * pixels, and buildBmp turns the same pixels into BMP templates. The tests check which copy wins
 * when there are several, how row padding, the byte tolerance and the rectangle size affect a
 * match, and where the fishing panel's icon is found. Drawing through canvas() writes into the
 * same buffer the captures read.
 */
#include "game/bitmap_search.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/fake/fake_platform.h"
#include "sim/canvas.h"
#include "sim/draw/recognition_draw.h"

namespace fr {
namespace {

constexpr ColorRef kGround = rgb(30, 20, 10);

struct PictureFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    WindowHandle window = platform.addWindow(Point{100, 50}, Size{640, 480}, kGround);
    DeviceContext dc = platform.dcOf(window);

    // A picture of distinct, bright colours (none near the ground).
    static RawPixels picture(int w, int h, unsigned seed) {
        std::mt19937 rng(seed);
        RawPixels raw{w, h, {}};
        // Each byte is 100 + rng() % 150, so 100..249. The ground colour's bytes are all at most
        // 30, so a tolerance of 2 or 3 never lets the ground match picture pixels. Bytes are BGR,
        // three per pixel, with no row padding.
        for (int i = 0; i < w * h * 3; ++i) raw.bgr.push_back(static_cast<std::uint8_t>(100 + rng() % 150));
        return raw;
    }
    void paint(const RawPixels& pic, int x, int y) {
        for (int r = 0; r < pic.height; ++r) {
            for (int c = 0; c < pic.width; ++c) {
                // Rows are stored top-down without padding, so pixel (c, r) starts at byte (r *
                // width + c) * 3. rgb takes red first, hence the reversed byte order.
                const std::uint8_t* px = &pic.bgr[static_cast<std::size_t>(r * pic.width + c) * 3];
                platform.window(window).setPixel(x + c, y + r, rgb(px[2], px[1], px[0]));
            }
        }
    }
    sim::Canvas canvas() { return sim::Canvas{640, 480, platform.window(window).pixels.data()}; }
};

TEST_F(PictureFixture, TheLowestBottomEdgeWinsThenTheLeftmost) {
    const RawPixels pic = picture(4, 3, 1);
    const auto bmp = buildBmp(pic);
    struct Case {
        const char* what;
        std::vector<Point> copies;
        Point expected;
    } cases[] = {
        {"lower copy wins although it is to the right", {{20, 30}, {200, 40}}, {200, 40}},
        {"lower bottom edge wins although its top is higher", {{20, 30}, {60, 29}}, {20, 30}},
        {"same rows: the left one", {{300, 70}, {100, 70}}, {100, 70}},
    };
    for (const Case& c : cases) {
        // The window is reset between cases so no copy from an earlier case is still there.
        std::fill(platform.window(window).pixels.begin(), platform.window(window).pixels.end(), kGround);
        for (const Point at : c.copies) paint(pic, at.x, at.y);
        int x = -1;
        int y = -1;
        ASSERT_TRUE(findBitmap(platform, dc, 0, 0, 640, 480, bmp, 2, x, y)) << c.what;
        EXPECT_EQ((Point{x, y}), c.expected) << c.what;
    }
}

TEST_F(PictureFixture, APaddedTemplateIsCutToItsPixels) {
    // 6 x 3: 18 bytes a row, padded to 20, image size 60.
    const RawPixels pic = picture(6, 3, 2);
    const auto bmp = buildBmp(pic);
    // Offset 34 is the BMP header's image-size field: 6 * 3 = 18 bytes, rounded up to 20, times 3
    // rows.
    ASSERT_EQ(readLe32(bmp, 34), 60);
    paint(pic, 123, 211);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(findBitmap(platform, dc, 100, 200, 200, 260, bmp, 2, x, y));
    EXPECT_EQ((Point{x, y}), (Point{123, 211}));
}

TEST_F(PictureFixture, APartialMatchGoesOnAtTheNextColumn) {
    // 2 x 2 with a uniform bottom row, so a decoy's bottom row can overlap the
    // real picture's: the decoy at 50 matches at the bottom and not at the top.
    RawPixels pic{2, 2, {200, 10, 10, 10, 200, 10, 90, 90, 250, 90, 90, 250}};
    const auto bmp = buildBmp(pic);
    for (const int gap : {1, 2}) {
        std::fill(platform.window(window).pixels.begin(), platform.window(window).pixels.end(), kGround);
        paint(pic, 50 + gap, 40);
        // For both gaps the column-50 candidate matches the picture's bottom row, (250, 90, 90) at
        // both pixels, but fails on the top row. The search must then try column 51 and not skip
        // the candidate's width.
        platform.window(window).setPixel(50, 41, rgb(250, 90, 90));  // bottom row: the picture's colour
        platform.window(window).setPixel(50, 40, rgb(1, 2, 3));      // top row: not the picture's
        if (gap == 2) platform.window(window).setPixel(51, 41, rgb(250, 90, 90));
        int x = 0;
        int y = 0;
        ASSERT_TRUE(findBitmap(platform, dc, 40, 30, 80, 50, bmp, 0, x, y)) << gap;
        EXPECT_EQ((Point{x, y}), (Point{50 + gap, 40})) << gap;
    }
}

TEST_F(PictureFixture, ABytePastTheToleranceFails) {
    const RawPixels pic = picture(2, 2, 4);
    auto bmp = buildBmp(pic);
    paint(pic, 10, 10);
    int x = 0;
    int y = 0;
    // This raises one template byte of the first stored pixel by 3. It is still within tolerance
    // 3; the extra 1 below makes the difference 4.
    bmp[kBmpHeaderSize + 1] = static_cast<std::uint8_t>(bmp[kBmpHeaderSize + 1] + 3);
    EXPECT_TRUE(findBitmap(platform, dc, 0, 0, 40, 40, bmp, 3, x, y));
    bmp[kBmpHeaderSize + 1] = static_cast<std::uint8_t>(bmp[kBmpHeaderSize + 1] + 1);
    x = y = -7;
    EXPECT_FALSE(findBitmap(platform, dc, 0, 0, 40, 40, bmp, 3, x, y));
    EXPECT_EQ((Point{x, y}), (Point{-7, -7})) << "a miss leaves x and y alone";
}

TEST_F(PictureFixture, ATemplateLargerThanTheRectangleIsNeverFound) {
    auto c = canvas();
    sim::drawFishingPanelIcon(c, 570, 40);
    int x = 0;
    int y = 0;
    // The icon is 8 x 10. Width right - left and height bottom - top must reach those sizes, as
    // the two failures with 7 and 9 show.
    EXPECT_TRUE(findBitmap(platform, dc, 570, 40, 578, 50, fishingPanelIcon(), 3, x, y));
    EXPECT_FALSE(findBitmap(platform, dc, 570, 40, 577, 50, fishingPanelIcon(), 3, x, y)) << "7 wide";
    EXPECT_FALSE(findBitmap(platform, dc, 570, 40, 578, 49, fishingPanelIcon(), 3, x, y)) << "9 high";
}

TEST(MatchBitmapRow, CandidatesStartOnPixelsOnly) {
    const std::vector<std::uint8_t> row = {7, 8, 9};
    const std::vector<std::uint8_t> capture = {0, 7, 8, 9, 0, 0, 7, 8, 9, 0, 0, 0};
    // Candidates start every 3 bytes from the start offset. From 0 they are 0, 3, 6 and 9, so the
    // copy at byte 1 is skipped and the one at 6 is found.
    EXPECT_EQ(matchBitmapRow(capture, row, 0, 11, 0), 6) << "offset 1 is mid-pixel";
    EXPECT_EQ(matchBitmapRow(capture, row, 1, 11, 0), 1);
    // The copy at 6 covers bytes 6..8, so it counts only when last is at least 8.
    EXPECT_EQ(matchBitmapRow(capture, row, 0, 7, 0), -1) << "the row must end by last";
    EXPECT_EQ(matchBitmapRow(capture, row, 0, 8, 0), 6);
}

TEST_F(PictureFixture, TheFishingPanelIsFoundByItsIcon) {
    // An 8 x 10 icon holds 240 bytes of pixels with no padding, which leaves 54 bytes of header.
    ASSERT_EQ(fishingPanelIcon().size(), 294u);
    std::int32_t viewTop = 0;
    std::int32_t panelTop = 77;
    EXPECT_FALSE(findFishingPanel(platform, dc, viewTop, panelTop));
    // viewTop is set even when the icon is missing, while panelTop is written only on a find.
    EXPECT_EQ(viewTop, 22);
    EXPECT_EQ(panelTop, 77) << "left as it was";

    auto c = canvas();
    sim::drawFishingPanelIcon(c, 570, 40);
    viewTop = 0;
    EXPECT_TRUE(findFishingPanel(platform, dc, viewTop, panelTop));
    EXPECT_EQ(viewTop, 22);
    // With the icon drawn at y 40, the panel top is reported 8 rows above it.
    EXPECT_EQ(panelTop, 32);
}

TEST_F(PictureFixture, TheFishingPanelIconOutsideItsStripIsNotSeen) {
    auto c = canvas();
    sim::drawFishingPanelIcon(c, 580, 40);  // sticks out past x 585
    std::int32_t viewTop = 0;
    std::int32_t panelTop = 5;
    EXPECT_FALSE(findFishingPanel(platform, dc, viewTop, panelTop));
    EXPECT_EQ(panelTop, 5);
}

}  // namespace
}  // namespace fr
