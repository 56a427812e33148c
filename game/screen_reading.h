// The lowest layer that looks at a game window: single pixels through its DC,
// and searches for pixel runs in captures of client rectangles.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game/le_bytes.h"
#include "platform/platform.h"

namespace fr {

// Blue, green, red, in the byte order of a 24-bit bitmap pixel.
struct ColourTriple {
    int blue = 0;
    int green = 0;
    int red = 0;
    friend bool operator==(const ColourTriple&, const ColourTriple&) = default;
};

// Splits a GetPixel value by dividing it as a signed 32-bit number (truncating
// toward zero) instead of shifting, so an unreadable pixel (kClrInvalid, -1)
// reads as (0, 0, 255), pure red, and is compared like any other colour.
ColourTriple splitColour(ColorRef c);

ColourTriple readPixelChannels(Platform& p, DeviceContext dc, int x, int y);

// True when every channel of the pixel lies within 4 of the expected one.
bool pixelMatches(Platform& p, DeviceContext dc, int x, int y, int blue, int green, int red);

// One point of a PointSignature.
struct SignaturePoint {
    int x;
    int y;
    int blue;
    int green;
    int red;
};

// Tests the points in order and stops at the first that fails.
bool signatureMatches(Platform& p, DeviceContext dc, std::span<const SignaturePoint> points);

// A negative left or top becomes 0, a right above 639 becomes 639 and a bottom
// above 479 becomes 479 (the last pixel, not the edge).
void clampRegionToClient(int& left, int& top, int& right, int& bottom);

// Offset of the first p >= start at which every pattern byte lies within
// tolerance of data[p + k], compared as unsigned bytes; -1 when there is none.
// An empty pattern is never found.
long findBytesTolerant(std::span<const std::uint8_t> data, std::span<const std::uint8_t> pattern,
                       long start, int tolerance);

// A screen capture of a client rectangle as the bytes of a 24-bit BMP file,
// except that offsets 10 and 14 hold the client position of its top-left
// pixel. Empty when nothing of the rectangle lies on the display.
using RegionCapture = std::vector<std::uint8_t>;

// A PixelRun: n adjacent pixels as 3n bytes of colour triples, left to right.
using PixelRun = std::span<const std::uint8_t>;

RegionCapture captureRegion(Platform& p, DeviceContext dc, int left, int top, int right, int bottom);

struct RunHit {
    bool found = false;
    int x = -1;  // -1 when not found; y then carries no meaning
    int y = 0;
};

// Searches a RegionCapture for a run; the hit in the lowest screen row wins,
// then the leftmost.
RunHit findSignature(const RegionCapture& capture, PixelRun run, int tolerance);

// Captures the client rectangle and searches it for the run.
RunHit findColourSequence(Platform& p, DeviceContext dc, int left, int top, int right, int bottom,
                          PixelRun run, int tolerance = 0);

// --- BMP bytes, shared with the picture search and the tests ---------------

inline constexpr int kBmpHeaderSize = 54;

// Row size of a 24-bit bitmap row of w pixels, padded to a multiple of 4.
inline int bmpRowSize(int width) { return (width * 3 + 3) / 4 * 4; }

// A complete 24-bit BMP file of the pixels: rows bottom-up, zero padding.
std::vector<std::uint8_t> buildBmp(const RawPixels& pixels);


}  // namespace fr
