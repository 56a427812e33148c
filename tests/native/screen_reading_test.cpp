/*
 * Tests the screen-reading helpers against a fake 640 x 480 game window whose client is filled
 * with one ground colour. The helpers covered are per-channel pixel tolerance, colour splitting,
 * clamping a region to the client, and a tolerant byte search. The tests also cover finding a run
 * of pixel colours in a captured region and the BMP-style capture behind that search. Captures
 * hold pixels as (b, g, r) bytes with the bottom row first, so the search reports the lowest row's
 * match before higher ones. Windows partly or wholly off the display are clipped, and hits are
 * still given in client coordinates.
 */
#include "game/screen_reading.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/fake/fake_platform.h"

namespace fr {
namespace {

// Every pixel not set by a test has this colour, so in captured bytes the ground reads as (b, g,
// r) = (10, 20, 30).
constexpr ColorRef kGround = rgb(30, 20, 10);

// One game-sized window on a 1920 x 1080 display, client origin at (100, 50).
struct ScreenFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    WindowHandle window = platform.addWindow(Point{100, 50}, Size{640, 480}, kGround);
    DeviceContext dc = platform.dcOf(window);

    // Arguments are in (r, g, b) order, the reverse of the byte order the capture and the colour
    // runs use.
    void put(int x, int y, int r, int g, int b) { platform.window(window).setPixel(x, y, rgb(r, g, b)); }
};

// Any channel may differ by up to 4 inclusive. A difference of 5 on any one channel makes the
// pixel fail.
TEST_F(ScreenFixture, PixelMatchesWithinFourOnEveryChannel) {
    struct Case {
        // Offsets added to the expected colour. Since the pixel is 100 on every channel, each
        // offset tests one argument on its own.
        int db, dg, dr;
        bool matches;
    } cases[] = {
        {4, 0, 0, true},   {-4, 0, 0, true},  {0, 4, 0, true},   {0, -4, 0, true}, {0, 0, 4, true},
        {0, 0, -4, true},  {4, -4, 4, true},  {5, 0, 0, false},  {-5, 0, 0, false}, {0, 5, 0, false},
        {0, -5, 0, false}, {0, 0, 5, false},  {0, 0, -5, false},
    };
    put(10, 10, 100, 100, 100);  // red, green, blue all 100
    for (const Case& c : cases) {
        EXPECT_EQ(pixelMatches(platform, dc, 10, 10, 100 + c.db, 100 + c.dg, 100 + c.dr), c.matches)
            << c.db << "," << c.dg << "," << c.dr;
    }
}

TEST(ColourSplit, SplitsLikeASignedDivision) {
    // The three parts come out low byte first, so a colour packed as 0x00112233 yields 0x11 first
    // and 0x33 last.
    EXPECT_EQ(splitColour(0x00112233u), (ColourTriple{0x11, 0x22, 0x33}));
    // The invalid colour splits to the same triple that an unreadable pixel reads as.
    EXPECT_EQ(splitColour(kClrInvalid), (ColourTriple{0, 0, 255}));
    EXPECT_EQ(splitColour(0), (ColourTriple{0, 0, 0}));
}

TEST_F(ScreenFixture, UnreadablePixelReadsAsPureRed) {
    // x 700 lies beyond the 640-pixel-wide client, and x -1 lies before it. Both read as {0, 0,
    // 255}, which the next match accepts exactly.
    EXPECT_EQ(readPixelChannels(platform, dc, 700, 10), (ColourTriple{0, 0, 255}));
    EXPECT_TRUE(pixelMatches(platform, dc, -1, 0, 0, 0, 255));
}

// Negative edges become 0, and right or bottom edges past the client become the last pixel index,
// 639 or 479. In-range values are left untouched. For example, {3, 4, 640, 480} becomes {3, 4,
// 639, 479}.
TEST(ClampRegionToClient, CutsToTheLastPixel) {
    struct Case {
        int in[4];
        int out[4];
    } cases[] = {
        {{-5, -1, 700, 500}, {0, 0, 639, 479}},
        {{0, 0, 639, 479}, {0, 0, 639, 479}},
        {{3, 4, 640, 480}, {3, 4, 639, 479}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        int l = c.in[0], t = c.in[1], r = c.in[2], b = c.in[3];
        clampRegionToClient(l, t, r, b);
        EXPECT_EQ(l, c.out[0]);
        EXPECT_EQ(t, c.out[1]);
        EXPECT_EQ(r, c.out[2]);
        EXPECT_EQ(b, c.out[3]);
    }
}

TEST(FindBytesTolerant, Table) {
    using V = std::vector<std::uint8_t>;
    // Each row gives the first index at or after start where every pattern byte is within the
    // tolerance of the data byte. A result of -1 means no such index exists.
    struct Case {
        const char* what;
        V data;
        V pattern;
        long start;
        int tolerance;
        // Bytes compare as unsigned with no wrap-around. 0xFF against 0xFC differs by 3, so it
        // matches at tolerance 3 and fails at 2. 0x00 against 0xFF differs by 255.
        long expected;
    } cases[] = {
        {"exact", {1, 2, 3, 4, 5}, {3, 4}, 0, 0, 2},
        {"first of two", {7, 8, 7, 8}, {7, 8}, 0, 0, 0},
        {"from start", {7, 8, 7, 8}, {7, 8}, 1, 0, 2},
        {"start is the last candidate", {1, 2, 3}, {2, 3}, 1, 0, 1},
        {"start past the last candidate", {1, 2, 3}, {2, 3}, 2, 0, -1},
        {"empty pattern", {1, 2, 3}, {}, 0, 3, -1},
        {"pattern longer than data", {1, 2}, {1, 2, 3}, 0, 3, -1},
        {"unsigned bytes within 3", {0x10, 0xFF}, {0xFC}, 0, 3, 1},
        {"unsigned bytes not within 2", {0x10, 0xFF}, {0xFC}, 0, 2, -1},
        {"no wrap-around 0 vs 255", {0x00}, {0xFF}, 0, 4, -1},
        {"partial match then full", {5, 9, 5, 6}, {5, 6}, 0, 0, 2},
        {"tolerance per byte", {10, 20, 30}, {12, 18, 33}, 0, 3, 0},
        {"one byte out of tolerance", {10, 20, 30}, {12, 18, 34}, 0, 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findBytesTolerant(c.data, c.pattern, c.start, c.tolerance), c.expected) << c.what;
    }
}

// The vectorised filter must give exactly what a byte-by-byte search gives.
TEST(FindBytesTolerant, AgreesWithAPlainSearchOnRandomData) {
    // The fixed seed makes a failing round repeat, and the round number is reported with the
    // failure.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        const int alphabet = 2 + round % 6;  // few distinct bytes: many near-matches
        std::vector<std::uint8_t> data(static_cast<std::size_t>(rng() % 200));
        for (auto& b : data) b = static_cast<std::uint8_t>(250 + rng() % alphabet);
        std::vector<std::uint8_t> pattern(1 + rng() % 7);
        for (auto& b : pattern) b = static_cast<std::uint8_t>(250 + rng() % alphabet);
        const int tol = static_cast<int>(rng() % 3);
        // start may run up to two past the last byte, which exercises the start-past-the-end path
        // that must give -1.
        const long start = data.empty() ? 0 : static_cast<long>(rng() % (data.size() + 2));
        long expected = -1;
        // The size check runs first so that the unsigned data.size() - pattern.size() is never
        // taken when the pattern is longer than the data.
        for (long p = start; data.size() >= pattern.size() && p <= static_cast<long>(data.size() - pattern.size());
             ++p) {
            bool all = true;
            for (std::size_t k = 0; k < pattern.size() && all; ++k) {
                // Converting to int makes the difference signed before the absolute value is
                // taken.
                all = std::abs(int(data[p + k]) - int(pattern[k])) <= tol;
            }
            if (all) {
                expected = p;
                break;
            }
        }
        ASSERT_EQ(findBytesTolerant(data, pattern, start, tol), expected) << "round " << round;
    }
}

// The bytes are in capture order, (b, g, r) per pixel.
const std::vector<std::uint8_t> kTwoPixelRun = {1, 2, 3, 4, 5, 6};  // (b,g,r) (1,2,3) then (4,5,6)

void putRun(ScreenFixture& f, int x, int y) {
    // put takes (r, g, b), so the pixel (b, g, r) = (1, 2, 3) is written as 3, 2, 1.
    f.put(x, y, 3, 2, 1);
    f.put(x + 1, y, 6, 5, 4);
}

TEST_F(ScreenFixture, RunFoundTwiceIsReportedAtTheLowerOccurrence) {
    putRun(*this, 20, 12);
    putRun(*this, 30, 15);
    // The rectangle's right and bottom are exclusive. Because the capture stores the bottom row
    // first, the run at y 15 comes before the one at y 12 and is reported.
    const RunHit hit = findColourSequence(platform, dc, 10, 10, 50, 20, kTwoPixelRun);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.x, 30);
    EXPECT_EQ(hit.y, 15);
}

TEST_F(ScreenFixture, RunTwiceInOneRowIsReportedAtTheLeftOne) {
    putRun(*this, 40, 15);
    putRun(*this, 25, 15);
    // Within one row the bytes go left to right, so x 25 is met before x 40 whatever order the
    // runs were drawn in.
    const RunHit hit = findColourSequence(platform, dc, 10, 10, 50, 20, kTwoPixelRun);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.x, 25);
    EXPECT_EQ(hit.y, 15);
}

TEST_F(ScreenFixture, MatchAtASecondByteOfAPixelIsSkipped) {
    // Pixels (b,g,r) = (9,1,2) (3,9,9): the bytes 1,2,3 begin at a pixel's second byte.
    put(20, 15, 2, 1, 9);
    // These two pixels hold the bytes 9, 1, 2, 3, 9, 9 in a row. A byte match at offset 1 is not
    // on a pixel boundary and must not count.
    put(21, 15, 9, 9, 3);
    const std::vector<std::uint8_t> run = {1, 2, 3};
    EXPECT_FALSE(findColourSequence(platform, dc, 10, 10, 50, 20, run).found);
    // The same run on a pixel boundary is found even though its row, y 12, comes later in the
    // capture than row 15.
    put(30, 12, 3, 2, 1);  // the real pixel, in a higher row
    const RunHit hit = findColourSequence(platform, dc, 10, 10, 50, 20, run);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.x, 30);
    EXPECT_EQ(hit.y, 12);
}

TEST_F(ScreenFixture, RowPaddingNeverGivesAHit) {
    // A 3-pixel-wide rectangle has 3 zero padding bytes per row; a black run
    // matches them byte-wise at c = 9 but that is no pixel of the row.
    const std::vector<std::uint8_t> black = {0, 0, 0};
    const RunHit hit = findColourSequence(platform, dc, 10, 10, 13, 14, black);
    EXPECT_FALSE(hit.found);
    // A miss reports x as -1.
    EXPECT_EQ(hit.x, -1);
}

TEST_F(ScreenFixture, RunStraddlingARowEndMatchesTheRowAbove) {
    // Width 4: 12 bytes a row, no padding. The run's first pixel is the last
    // pixel of the bottom row, its second the first pixel of the row above.
    put(13, 11, 3, 2, 1);  // bottom row (y 11), last pixel (x 13)
    put(10, 10, 6, 5, 4);  // row above, first pixel
    // Rows 10 and 11 are captured, bottom first. In the byte stream the last pixel of row 11 is
    // directly followed by the first pixel of row 10, and the hit is the position of the run's
    // first pixel.
    const RunHit hit = findColourSequence(platform, dc, 10, 10, 14, 12, kTwoPixelRun);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.x, 13);
    EXPECT_EQ(hit.y, 11);
}

TEST_F(ScreenFixture, EmptyRectanglesGiveNoHit) {
    put(10, 10, 30, 20, 10);
    const std::vector<std::uint8_t> ground = {10, 20, 30};
    // A zero width with right equal to left, or a bottom above the top, gives no hit.
    EXPECT_FALSE(findColourSequence(platform, dc, 20, 10, 20, 30, ground).found);
    EXPECT_FALSE(findColourSequence(platform, dc, 20, 30, 40, 10, ground).found);
    EXPECT_TRUE(captureRegion(platform, dc, 5, 5, 5, 9).empty());
    // The ground run itself is present, so the misses above come from the empty rectangles and not
    // from the colour.
    EXPECT_TRUE(findColourSequence(platform, dc, 0, 0, 5, 5, ground).found);
}

// A window partly off the display: hits are reported from the clipped origin.
TEST(ScreenClipping, HitsComeFromTheRowsAndColumnsActuallyCaptured) {
    // Each client origin pushes part of the window off the 1920 x 1080 display. For example, x -10
    // hides client columns 0 to 9, so the capture starts at client x 10, while x 1900 leaves only
    // 20 columns visible without moving the origin.
    struct Case {
        const char* edge;
        Point clientOrigin;
        Rect rect;       // client rectangle searched
        Point runAt;     // where the run is drawn (client)
        Point origin;    // expected capture origin (client)
    } cases[] = {
        {"left", {-10, 100}, {0, 0, 40, 10}, {12, 4}, {10, 0}},
        {"top", {100, -7}, {0, 0, 40, 10}, {3, 8}, {0, 7}},
        {"right", {1900, 100}, {0, 0, 40, 10}, {17, 2}, {0, 0}},
        {"bottom", {100, 1075}, {0, 0, 40, 10}, {5, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        FakePlatform platform{Size{1920, 1080}};
        const WindowHandle w = platform.addWindow(c.clientOrigin, Size{640, 480}, kGround);
        platform.window(w).setPixel(c.runAt.x, c.runAt.y, rgb(3, 2, 1));
        platform.window(w).setPixel(c.runAt.x + 1, c.runAt.y, rgb(6, 5, 4));
        const DeviceContext dc = platform.dcOf(w);
        const RunHit hit = findColourSequence(platform, dc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom,
                                              kTwoPixelRun);
        ASSERT_TRUE(hit.found) << c.edge;
        EXPECT_EQ(hit.x, c.runAt.x) << c.edge;
        EXPECT_EQ(hit.y, c.runAt.y) << c.edge;
        const RegionCapture cap = captureRegion(platform, dc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        ASSERT_FALSE(cap.empty()) << c.edge;
        // The capture keeps the client origin of its first captured column and row at byte offsets
        // 10 and 14.
        EXPECT_EQ(readLe32(cap, 10), c.origin.x) << c.edge;
        EXPECT_EQ(readLe32(cap, 14), c.origin.y) << c.edge;
        // Searching the capture alone gives the same client point, so the stored origin is enough
        // to map a hit back.
        const RunHit again = findSignature(cap, kTwoPixelRun, 0);
        EXPECT_EQ(again.x, hit.x) << c.edge;
        EXPECT_EQ(again.y, hit.y) << c.edge;
    }
}

TEST(ScreenClipping, RectangleWhollyOffTheDisplayCapturesNothing) {
    // The client starts at screen x 700 on an 800-wide display, so client x 200 to 300 lies at
    // screen x 900 to 1000, wholly off the display.
    FakePlatform platform{Size{800, 600}};
    const WindowHandle w = platform.addWindow(Point{700, 100}, Size{640, 480}, kGround);
    const DeviceContext dc = platform.dcOf(w);
    EXPECT_TRUE(captureRegion(platform, dc, 200, 0, 300, 10).empty());
    EXPECT_FALSE(findColourSequence(platform, dc, 200, 0, 300, 10, std::vector<std::uint8_t>{10, 20, 30}).found);
    EXPECT_FALSE(findSignature({}, std::vector<std::uint8_t>{10, 20, 30}, 0).found);
}

TEST_F(ScreenFixture, RegionCaptureIsABmpWithTheClientOriginInsideIt) {
    put(20, 30, 0x33, 0x22, 0x11);  // top-left pixel
    put(22, 31, 0x66, 0x55, 0x44);  // bottom-right pixel
    const RegionCapture cap = captureRegion(platform, dc, 20, 30, 23, 32);
    // 3 pixels of 3 bytes each are 9 bytes, rounded up to a multiple of 4.
    const int rowSize = 12;  // 3 pixels, 9 bytes, padded to 12
    // A 54-byte header plus two padded rows gives 54 + 24 = 78 bytes.
    ASSERT_EQ(cap.size(), 54u + rowSize * 2);
    EXPECT_EQ(cap[0], 'B');
    EXPECT_EQ(cap[1], 'M');
    EXPECT_EQ(readLe32(cap, 2), static_cast<std::int32_t>(cap.size()));
    EXPECT_EQ(readLe32(cap, 10), 20);
    EXPECT_EQ(readLe32(cap, 14), 30);
    // Offsets 18 and 22 hold the width, 3, and the height, 2. Offset 34 holds the pixel bytes
    // without the header.
    EXPECT_EQ(readLe32(cap, 18), 3);
    EXPECT_EQ(readLe32(cap, 22), 2);
    EXPECT_EQ(readLe32(cap, 34), rowSize * 2);
    // Bottom row first: its last pixel is (22, 31).
    EXPECT_EQ(cap[54 + 6], 0x44);
    EXPECT_EQ(cap[54 + 8], 0x66);
    // Top row follows: its first pixel is (20, 30).
    EXPECT_EQ(cap[54 + rowSize + 0], 0x11);
    EXPECT_EQ(cap[54 + rowSize + 2], 0x33);
    // Bytes 9 to 11 of each row are padding and stay zero.
    for (int pad = 9; pad < 12; ++pad) {
        EXPECT_EQ(cap[54 + pad], 0);
        EXPECT_EQ(cap[54 + rowSize + pad], 0);
    }
}

TEST_F(ScreenFixture, SignatureStopsAtTheFirstFailingPoint) {
    put(5, 5, 10, 20, 30);
    // Each point's colour is given as (b, g, r). The second point reads the untouched ground, so
    // changing one channel to 99 makes the whole signature fail.
    const SignaturePoint good[] = {{5, 5, 30, 20, 10}, {6, 5, 10, 20, 30}};
    const SignaturePoint bad[] = {{5, 5, 30, 20, 10}, {6, 5, 99, 20, 30}};
    EXPECT_TRUE(signatureMatches(platform, dc, good));
    EXPECT_FALSE(signatureMatches(platform, dc, bad));
}

}  // namespace
}  // namespace fr
