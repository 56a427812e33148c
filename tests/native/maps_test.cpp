/*
 * Tests map recognition and map-coordinate reading against a fake desktop, where the simulator
 * draws map strips, coordinate digits and single pixels straight into a game window's pixel buffer
 * and the program reads them back through the platform. The fixture's canvas shares that buffer,
 * so whatever a test draws is exactly what `isOnMap`, `detectStartMap`, `readMapCoordinates` and
 * the digit readers see. Several tests count captures through `captureCount()` to pin down how
 * many screen reads each call makes. Coordinate tests run through both digit layouts, A and B,
 * which differ in start column and digit pitch.
 */
#include "game/maps.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "sim/canvas.h"
#include "sim/draw/recognition_draw.h"

namespace fr {
namespace {

// Twenty ids, each of which has map signatures; ids outside this list, such as 0, 20, 99 or 101,
// have none.
constexpr MapId kAllMaps[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100};

struct MapFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    WindowHandle window = platform.addWindow(Point{100, 50}, Size{640, 480}, rgb(30, 60, 40));
    DeviceContext dc = platform.dcOf(window);
    // The canvas writes into the window's own pixel vector, so its 640 x 480 size must match the
    // window's size.
    sim::Canvas canvas{640, 480, platform.window(window).pixels.data()};
};

// Every id has two signatures (alt 1 and 2), and each must be recognised for its own id and
// rejected for all nineteen others.
TEST_F(MapFixture, EachMapIsKnownByEitherSignatureAndByNoOther) {
    for (const MapId shown : kAllMaps) {
        for (int alt = 1; alt <= 2; ++alt) {
            // ASSERT rather than EXPECT, because when a strip is not drawn every later check in
            // the loop would test the background instead.
            ASSERT_TRUE(sim::drawMapStrip(canvas, shown, alt));
            for (const MapId asked : kAllMaps) {
                EXPECT_EQ(isOnMap(platform, dc, asked), asked == shown) << shown << "/" << alt << " asked " << asked;
            }
        }
    }
}

// Only some map ids are tried as start maps: 2 and 100 are recognised by `isOnMap` but give 0
// here. Each call makes exactly one capture, whether or not a map matches.
TEST_F(MapFixture, TheStartMapIsTriedOnOneCapture) {
    struct Case {
        MapId shown;  // 0: a strip that matches no map
        MapId expected;
    } cases[] = {{1, 1}, {9, 9}, {5, 5}, {2, 0}, {100, 0}, {0, 0}};
    for (const Case& c : cases) {
        // Repaints the strip area with the background so the previous case's strip cannot linger;
        // the case with id 0 relies on this to show no map at all.
        canvas.fill(0, 0, 640, 40, rgb(30, 60, 40));
        if (c.shown != 0) sim::drawMapStrip(canvas, c.shown, 2);
        const int before = platform.captureCount();
        EXPECT_EQ(detectStartMap(platform, dc), c.expected) << c.shown;
        EXPECT_EQ(platform.captureCount() - before, 1);
    }
}

// Byte 40 of map 9's first signature is raised by 2 and still matches; one more, 3 off in total,
// and nothing matches.
TEST_F(MapFixture, ASignatureMatchesWithinTwoPerByte) {
    std::vector<std::uint8_t> strip(mapSignature(9, 1).begin(), mapSignature(9, 1).end());
    strip[40] = static_cast<std::uint8_t>(strip[40] + 2);
    canvas.drawRun(kMapStripLeft, kMapStripTop, strip);
    EXPECT_EQ(detectStartMap(platform, dc), 9);
    strip[40] = static_cast<std::uint8_t>(strip[40] + 1);
    canvas.drawRun(kMapStripLeft, kMapStripTop, strip);
    EXPECT_EQ(detectStartMap(platform, dc), 0);
}

// Ids without signatures are rejected before any screen capture is made.
TEST_F(MapFixture, AnIdWithoutSignaturesIsFalseWithoutCapturing) {
    sim::drawMapStrip(canvas, 1, 1);
    for (const MapId id : {0, 20, 99, 101, -1}) {
        const int before = platform.captureCount();
        EXPECT_FALSE(isOnMap(platform, dc, id)) << id;
        EXPECT_EQ(platform.captureCount(), before) << id;
    }
}

// --- Coordinates -----------------------------------------------------------

struct Reading {
    int result;
    int x;
    int y;
};

// x and y start at -1 so a test can tell whether `readMapCoordinates` wrote them.
Reading readBoth(FakePlatform& p, DeviceContext dc) {
    Reading r{0, -1, -1};
    r.result = readMapCoordinates(p, dc, &r.x, &r.y);
    return r;
}

TEST_F(MapFixture, EveryDigitReadsInBothLayouts) {
    for (const auto style : {sim::CoordinateStyle::A, sim::CoordinateStyle::B}) {
        for (int d = 0; d <= 9; ++d) {
            // The digit first, second and third in X and Y, beside the others.
            const std::vector<int> xs = {d, (d + 3) % 10, (d + 7) % 10};
            // When d is 5, (d + 5) % 10 is 0, and 1 is used in its place; for example d = 5 gives
            // X digits {5, 8, 2} and Y digits {1, 5, 6}.
            const std::vector<int> ys = {(d + 5) % 10 == 0 ? 1 : (d + 5) % 10, d, (d + 1) % 10};
            sim::drawCoordinateDigits(canvas, style, xs, ys);
            const Reading r = readBoth(platform, dc);
            ASSERT_EQ(r.result, 1);
            // The three digits are read as one decimal number, so {5, 8, 2} must give 582.
            EXPECT_EQ(r.x, xs[0] * 100 + xs[1] * 10 + xs[2]) << "layout " << static_cast<int>(style) << " digit " << d;
            EXPECT_EQ(r.y, ys[0] * 100 + ys[1] * 10 + ys[2]) << "layout " << static_cast<int>(style) << " digit " << d;
        }
    }
}

TEST_F(MapFixture, EachDigitLightsNoPixelMoreThanItsTreeNeeds) {
    // Taking away any one lit pixel makes the digit read as something else.
    for (const auto style : {sim::CoordinateStyle::A, sim::CoordinateStyle::B}) {
        // `readDigitsA` and `readDigitsB` read a number starting at the given column; the value
        // they return here is the drawn digit followed by the 1.
        const auto read = style == sim::CoordinateStyle::A ? readDigitsA : readDigitsB;
        const int x0 = style == sim::CoordinateStyle::A ? kLayoutA.xStart : kLayoutB.xStart;
        for (int d = 0; d <= 9; ++d) {
            const std::vector<Point> lit = sim::digitLitPixels(style, d);
            for (std::size_t skip = 0; skip < lit.size(); ++skip) {
                // A 1 follows, so an unreadable digit (read as nothing) differs from a 0.
                sim::drawCoordinateDigits(canvas, style, {-1, 1}, {});
                // Lights every pixel of digit d except one, at the first digit place of the row.
                for (std::size_t i = 0; i < lit.size(); ++i) {
                    if (i != skip) canvas.set(x0 + lit[i].x, kCoordinateRow + lit[i].y, sim::kCoordinateLit);
                }
                EXPECT_NE(read(platform, dc, x0, kCoordinateRow), d * 10 + 1)
                    << "digit " << d << " without pixel " << skip;
            }
        }
    }
}

TEST_F(MapFixture, NumbersAreReadAtTheLayoutsPlaces) {
    struct Case {
        sim::CoordinateStyle style;
        int x;
        int y;
        // These cases show layout A's digits standing 8 pixels apart from column 38 and layout B's
        // 7 apart from column 36.
        std::vector<int> digitXs;  // where the X number's digits stand
    } cases[] = {
        {sim::CoordinateStyle::A, 123, 45, {38, 46, 54}},
        {sim::CoordinateStyle::B, 123, 45, {36, 43, 50}},
        {sim::CoordinateStyle::A, 0, 999, {38}},
        {sim::CoordinateStyle::B, 7, 80, {36}},
    };
    for (const Case& c : cases) {
        sim::drawCoordinates(canvas, c.style, c.x, c.y);
        const Reading r = readBoth(platform, dc);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        const auto read = c.style == sim::CoordinateStyle::A ? readDigitsA : readDigitsB;
        const int last = c.digitXs.back();
        // Reading from the last digit's column yields only that digit: for 123 at column 54 in
        // layout A, that is 3.
        EXPECT_EQ(read(platform, dc, last, kCoordinateRow), c.x % 10) << "last digit at " << last;
    }
}

// A number has at most three digits, and reading stops at the first unreadable digit, keeping the
// digits before it.
TEST_F(MapFixture, UnusualDigitsCutOrPadTheNumber) {
    struct Case {
        const char* what;
        std::vector<int> xDigits;  // -1: nothing readable there
        int expected;
    } cases[] = {
        {"leading zeros", {0, 0, 7}, 7},
        {"a fourth digit is never read", {1, 2, 3, 4}, 123},
        {"an unreadable second digit cuts the number", {4, -1, 5}, 4},
        {"an unreadable third digit", {9, 8, -1}, 98},
        {"an unreadable first digit gives 0", {-1, 5, 5}, 0},
    };
    for (const auto style : {sim::CoordinateStyle::A, sim::CoordinateStyle::B}) {
        for (const Case& c : cases) {
            sim::drawCoordinateDigits(canvas, style, c.xDigits, {1});
            const Reading r = readBoth(platform, dc);
            EXPECT_EQ(r.result, 1) << c.what;
            EXPECT_EQ(r.x, c.expected) << c.what << " layout " << static_cast<int>(style);
            EXPECT_EQ(r.y, 1);
        }
    }
}

TEST_F(MapFixture, LayoutAHasAnUnreadableDigitOfItsOwn) {
    // (x+1, y) and (x+6, y) lit without (x+1, y+1): no digit of layout A.
    sim::drawCoordinateDigits(canvas, sim::CoordinateStyle::A, {2}, {3});
    // The second digit place of X in layout A.
    const int x = kLayoutA.xStart + kLayoutA.pitch;
    canvas.set(x + 1, kCoordinateRow, sim::kCoordinateLit);
    canvas.set(x + 6, kCoordinateRow, sim::kCoordinateLit);
    // The broken pattern at the second place cuts X to its first digit, 2.
    EXPECT_EQ(readBoth(platform, dc).x, 2);
}

// A null output pointer is skipped; the call still succeeds and fills the other number.
TEST_F(MapFixture, OnlyTheNumbersAskedForAreWritten) {
    sim::drawCoordinates(canvas, sim::CoordinateStyle::B, 31, 62);
    int x = -1;
    int y = -1;
    EXPECT_EQ(readMapCoordinates(platform, dc, &x, nullptr), 1);
    EXPECT_EQ(x, 31);
    EXPECT_EQ(readMapCoordinates(platform, dc, nullptr, &y), 1);
    EXPECT_EQ(y, 62);
}

// The pixel at (22, 74) decides whether the coordinate display counts as shown: with any one
// channel dropped to 199 the read fails, returns 0 and leaves both outputs at -1.
TEST_F(MapFixture, AHiddenDisplayGivesZeroAndWritesNothing) {
    sim::drawCoordinates(canvas, sim::CoordinateStyle::A, 12, 34);
    struct Case {
        ColorRef shownPixel;
        int expected;
    } cases[] = {
        {sim::bgr(200, 200, 199), 0},
        {sim::bgr(199, 255, 255), 0},
        {sim::bgr(255, 199, 255), 0},
        {sim::bgr(200, 200, 200), 1},
    };
    for (const Case& c : cases) {
        canvas.set(22, 74, c.shownPixel);
        const Reading r = readBoth(platform, dc);
        EXPECT_EQ(r.result, c.expected) << std::hex << c.shownPixel;
        if (c.expected == 0) {
            EXPECT_EQ((Point{r.x, r.y}), (Point{-1, -1}));
        }
    }
}

// From the cases, a pixel is lit only when blue is at least 80, green at least 132 and red at
// least 128; one less in any channel is unlit.
TEST(LitPixel, ThresholdsAreStrict) {
    struct Case {
        int blue, green, red;
        bool lit;
    } cases[] = {
        {80, 132, 128, true},  {79, 132, 128, false}, {80, 131, 128, false},
        {80, 132, 127, false}, {255, 255, 255, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLitPixel(sim::bgr(c.blue, c.green, c.red)), c.lit) << c.blue << "," << c.green << "," << c.red;
    EXPECT_FALSE(isLitPixel(kClrInvalid)) << "an unreadable pixel splits as (0, 0, 255)";
}

}  // namespace
}  // namespace fr
