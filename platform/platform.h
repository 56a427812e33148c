// The one interface through which the portable core (game/, automation/, shell/)
// reaches the machine. The Win32 build implements it on the real desktop
// (platform/win32/), the tests on an in-memory desktop (platform/fake/).
//
// Contracts that hold for every implementation:
// - All methods may be called from any thread unless a method says otherwise.
// - Nothing throws except the waits, which throw RunStopped (platform/stop.h)
//   when the run the calling thread belongs to is stopped.
// - Handles are opaque integers; 0 is never a valid handle.
#pragma once

#include <cstdint>
#include <vector>

namespace fr {

using WindowHandle = std::uintptr_t;
using DeviceContext = std::uintptr_t;

// A GetPixel value: 0x00BBGGRR, or kClrInvalid when the pixel cannot be read.
using ColorRef = std::uint32_t;
inline constexpr ColorRef kClrInvalid = 0xFFFFFFFFu;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Edges in pixels; right and bottom are exclusive where a rectangle is captured.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Pixels of a screen rectangle as the platform read them: rows top-down,
// each row width x 3 bytes (blue, green, red) with no padding.
struct RawPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- Screen reading -------------------------------------------------
    // The pixel at client (x, y) of the window whose DC this is, or
    // kClrInvalid where it cannot be read (outside the window's visible part).
    virtual ColorRef getPixel(DeviceContext dc, int x, int y) = 0;
    // Screen position of the DC's client origin; false for an unknown DC.
    virtual bool dcOrigin(DeviceContext dc, Point& origin) = 0;
    // Size of the primary display in pixels.
    virtual Size displaySize() = 0;
    // Reads a rectangle of the primary display. The caller clips it to the
    // display first; an empty or out-of-display rectangle gives false.
    virtual bool captureScreen(const Rect& screenRect, RawPixels& out) = 0;

    // --- Time -----------------------------------------------------------
    // Milliseconds since an arbitrary start, wrapping like GetTickCount.
    virtual std::uint32_t tickCount() = 0;
    // Waits ms milliseconds; throws RunStopped at once when the calling
    // thread's run is stopped (before or during the wait).
    virtual void sleep(int ms) = 0;

    // --- Random numbers -------------------------------------------------
    // A number from lo to hi, both included, from the calling thread's own
    // generator (seeded from the clock, the thread and a counter).
    virtual int randomBetween(int lo, int hi) = 0;
};

}  // namespace fr
