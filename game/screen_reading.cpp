/*
 * Reads a game window at two levels. Single pixels come through the platform's getPixel, split
 * into channels and compared within 4 per channel. Client rectangles are clipped to the display,
 * captured, turned into 24-bit BMP bytes and searched for pixel runs with a tolerant byte search.
 * captureRegion writes the capture's client origin into header offsets 10 and 14, and
 * findSignature reads it back from there to turn a hit into client coordinates. findColourSequence
 * does the capture and the search in one call.
 */
#include "game/screen_reading.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fr {

ColourTriple splitColour(ColorRef c) {
    // Division of the signed value truncates toward zero, so CLR_INVALID (-1)
    // gives (0, 0, 255); for every valid colour it equals taking the bytes.
    const auto v = static_cast<std::int32_t>(c);
    // For 0x00123456 this gives blue 0x12, green 0x34 and red 0x56.
    return ColourTriple{(v / 65536) & 255, (v / 256) & 255, v & 255};
}

ColourTriple readPixelChannels(Platform& p, DeviceContext dc, int x, int y) {
    return splitColour(p.getPixel(dc, x, y));
}

bool pixelMatches(Platform& p, DeviceContext dc, int x, int y, int blue, int green, int red) {
    const ColourTriple c = readPixelChannels(p, dc, x, y);
    const int db = blue - c.blue;
    const int dg = green - c.green;
    const int dr = red - c.red;
    // The bounds are inclusive: an expected 248 matches 252 but not 253.
    return db >= -4 && db <= 4 && dg >= -4 && dg <= 4 && dr >= -4 && dr <= 4;
}

bool signatureMatches(Platform& p, DeviceContext dc, std::span<const SignaturePoint> points) {
    for (const SignaturePoint& pt : points) {
        // Pixels after the first failing point are never read.
        if (!pixelMatches(p, dc, pt.x, pt.y, pt.blue, pt.green, pt.red)) return false;
    }
    return true;
}

void clampRegionToClient(int& left, int& top, int& right, int& bottom) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    // Each edge is clamped alone, and left is not ordered against right.
    if (right > 639) right = 639;
    if (bottom > 479) bottom = 479;
}

namespace {

inline bool byteWithin(std::uint8_t a, std::uint8_t b, int tolerance) {
    return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= tolerance;
}

// Compares the whole pattern at p, first byte first, stopping at the first miss.
inline bool matchesAt(const std::uint8_t* data, const std::uint8_t* pattern, std::size_t m, int tolerance) {
    for (std::size_t k = 0; k < m; ++k) {
        if (!byteWithin(data[k], pattern[k], tolerance)) return false;
    }
    return true;
}

}  // namespace

long findBytesTolerant(std::span<const std::uint8_t> data, std::span<const std::uint8_t> pattern,
                       long start, int tolerance) {
    const std::size_t m = pattern.size();
    if (m == 0 || start < 0 || data.size() < m) return -1;
    const std::size_t last = data.size() - m;  // last candidate offset
    if (static_cast<std::size_t>(start) > last) return -1;
    if (tolerance < 0) return -1;
    // A tolerance above 255 becomes 255, so it fits in a byte for the vector compare, and every
    // byte then matches.
    const int tol = std::min(tolerance, 255);

    const std::uint8_t* d = data.data();
    const std::uint8_t* pat = pattern.data();
    std::size_t p = static_cast<std::size_t>(start);

#if defined(__SSE2__)
    // Filter 16 candidates at a time on the pattern's first and last byte;
    // only candidates that pass both are compared in full, in order.
    const __m128i first = _mm_set1_epi8(static_cast<char>(pat[0]));
    const __m128i lastByte = _mm_set1_epi8(static_cast<char>(pat[m - 1]));
    const __m128i tolV = _mm_set1_epi8(static_cast<char>(static_cast<std::uint8_t>(tol)));
    auto within = [&](__m128i a, __m128i b) {
        // With no tolerance, plain byte equality is enough.
        if (tol == 0) return _mm_cmpeq_epi8(a, b);
        // Two saturating subtractions give the absolute difference of unsigned bytes, and
        // min(diff, tol) == diff means diff <= tol. For 10 and 13 the differences are 0 and 3,
        // combined to 3, and with tol 4 the minimum is 3, so they match.
        const __m128i diff = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
        return _mm_cmpeq_epi8(_mm_min_epu8(diff, tolV), diff);
    };
    auto candidates = [&](std::size_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
        // The second load starts at the pattern's last byte for the same 16 candidates. Its 16
        // bytes end at p + m + 30 at most, which the loop bound keeps inside data.
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + m - 1));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(within(a, first), within(b, lastByte))));
    };
    // A round needs all 32 offsets p to p+31 to be candidates, so p + 31 <= last. The rest of the
    // offsets fall to the scalar loop.
    while (p + 32 <= last + 1) {
        // Two blocks per round: with no candidate (the common case) one test covers 32 bytes.
        const unsigned mask = candidates(p) | candidates(p + 16) << 16;
        // Bits are taken lowest first, which means offsets in increasing order, so the first full
        // match found is the lowest offset, as in the scalar loop.
        for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(rest));
            if (matchesAt(d + p + bit, pat, m, tol)) return static_cast<long>(p + bit);
        }
        p += 32;
    }
#endif
    // This loop handles the tail left by the vector loop, or the whole range when SSE2 is not
    // available.
    for (; p <= last; ++p) {
        if (matchesAt(d + p, pat, m, tol)) return static_cast<long>(p);
    }
    return -1;
}

namespace {

void writeLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::vector<std::uint8_t> buildBmp(const RawPixels& pixels) {
    const int w = pixels.width;
    const int h = pixels.height;
    // For a width of 43, 129 bytes of pixels pad to 132.
    const int rowSize = bmpRowSize(w);
    const std::size_t imageSize = static_cast<std::size_t>(rowSize) * static_cast<std::size_t>(h);
    std::vector<std::uint8_t> bmp(kBmpHeaderSize + imageSize, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The header fields are the file size, the pixel data offset 54, the info header size 40,
    // width and height (positive, so the rows are bottom-up), 1 plane, 24 bits per pixel, and the
    // image size.
    writeLe32(bmp, 2, static_cast<std::int32_t>(bmp.size()));
    writeLe32(bmp, 10, kBmpHeaderSize);
    writeLe32(bmp, 14, 40);
    writeLe32(bmp, 18, w);
    writeLe32(bmp, 22, h);
    writeLe16(bmp, 26, 1);
    writeLe16(bmp, 28, 24);
    writeLe32(bmp, 34, static_cast<std::int32_t>(imageSize));
    const std::size_t srcRow = static_cast<std::size_t>(w) * 3;
    for (int row = 0; row < h; ++row) {
        // Stored bottom-up: BMP row 0 is the rectangle's bottom row.
        const std::uint8_t* src = pixels.bgr.data() + static_cast<std::size_t>(h - 1 - row) * srcRow;
        std::copy(src, src + srcRow, bmp.begin() + kBmpHeaderSize + static_cast<std::ptrdiff_t>(row) * rowSize);
    }
    return bmp;
}

namespace {

struct Capture {
    std::vector<std::uint8_t> bmp;  // empty when nothing could be captured
    int originX = 0;
    int originY = 0;
};

Capture captureClientRect(Platform& p, DeviceContext dc, int left, int top, int right, int bottom) {
    Capture result;
    Point org;
    // Without the DC's screen origin, the result is an empty capture.
    if (!p.dcOrigin(dc, org)) return result;
    const Size display = p.displaySize();
    Rect screen{org.x + left, org.y + top, org.x + right, org.y + bottom};
    // Clip before reading: pixels from past the display's edge come back black.
    screen.left = std::max(screen.left, 0);
    screen.top = std::max(screen.top, 0);
    screen.right = std::min(screen.right, display.width);
    screen.bottom = std::min(screen.bottom, display.height);
    if (screen.empty()) return result;
    RawPixels raw;
    // A capture whose size differs from the clipped rectangle is dropped, so buildBmp copies rows
    // of the right length.
    if (!p.captureScreen(screen, raw) || raw.width != screen.width() || raw.height != screen.height()) return result;
    result.bmp = buildBmp(raw);
    // The origin is the client position of the clipped rectangle's top-left pixel. With the DC at
    // screen x 100 and left -150, the screen left -50 clips to 0, so originX is -100.
    result.originX = screen.left - org.x;
    result.originY = screen.top - org.y;
    return result;
}

RunHit searchCapture(std::span<const std::uint8_t> bmp, int originX, int originY, PixelRun run, int tolerance) {
    RunHit hit;
    if (bmp.size() < static_cast<std::size_t>(kBmpHeaderSize) || run.empty()) return hit;
    const int w = readLe32(bmp, 18);
    const int h = readLe32(bmp, 22);
    if (w <= 0 || h <= 0) return hit;
    const long rowSize = bmpRowSize(w);
    // The search starts after the header, so only pixel bytes can begin a match.
    long start = kBmpHeaderSize;
    for (;;) {
        const long at = findBytesTolerant(bmp, run, start, tolerance);
        if (at < 0) return hit;
        const long k = at - kBmpHeaderSize;
        // row counts from the BMP's first stored row, which is the rectangle's bottom row, and c
        // is the byte column within that row.
        const long row = k / rowSize;
        const long c = k - row * rowSize;
        // Only a match that begins on a pixel of the row counts, not one that
        // begins mid-pixel or in the row's padding.
        if (c % 3 == 0 && c / 3 < w) {
            hit.found = true;
            hit.x = originX + static_cast<int>(c / 3);
            // This maps the bottom-up row back to a top-down y. Because the search runs forward
            // from the bottom row, the lowest screen row wins, and within it the leftmost hit.
            hit.y = originY + (h - 1 - static_cast<int>(row));
            return hit;
        }
        // A rejected match only moves the search on by one byte, so an overlapping valid match is
        // not skipped.
        start = at + 1;
    }
}

}  // namespace

RegionCapture captureRegion(Platform& p, DeviceContext dc, int left, int top, int right, int bottom) {
    Capture cap = captureClientRect(p, dc, left, top, right, bottom);
    if (cap.bmp.empty()) return {};
    // Offsets 10 and 14 are overwritten because searchCapture reads only the width and height
    // fields and takes the header size as fixed.
    writeLe32(cap.bmp, 10, cap.originX);
    writeLe32(cap.bmp, 14, cap.originY);
    return std::move(cap.bmp);
}

RunHit findSignature(const RegionCapture& capture, PixelRun run, int tolerance) {
    if (capture.size() < static_cast<std::size_t>(kBmpHeaderSize)) return {};
    // A capture too short for a header gives not-found, without reading the origin fields.
    return searchCapture(capture, readLe32(capture, 10), readLe32(capture, 14), run, tolerance);
}

RunHit findColourSequence(Platform& p, DeviceContext dc, int left, int top, int right, int bottom,
                          PixelRun run, int tolerance) {
    const Capture cap = captureClientRect(p, dc, left, top, right, bottom);
    // An empty capture fails the size check in searchCapture and gives not-found.
    return searchCapture(cap.bmp, cap.originX, cap.originY, run, tolerance);
}

}  // namespace fr
