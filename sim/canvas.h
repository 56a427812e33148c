// A game client screen being drawn by the simulator: width x height pixels,
// row-major, as GetPixel values (0x00BBGGRR). The drawing routines of every
// simulated screen element draw onto a Canvas, so the same routine serves the
// native simulator (FakeWindow pixel buffers) and gamesim.exe (a DIB).
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace fr::sim {

struct Canvas {
    int width = 640;
    int height = 480;
    ColorRef* pixels = nullptr;  // width x height, row-major

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Drawing outside the canvas is clipped silently.
    void set(int x, int y, ColorRef c) {
        if (contains(x, y)) pixels[static_cast<std::size_t>(y) * width + x] = c;
    }
    ColorRef get(int x, int y) const { return contains(x, y) ? pixels[static_cast<std::size_t>(y) * width + x] : 0; }
    void fill(int left, int top, int right, int bottom, ColorRef c) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) set(x, y, c);
    }
    // Draws a PixelRun (colour triples blue, green, red) from (x, y) rightwards.
    void drawRun(int x, int y, std::span<const std::uint8_t> run) {
        for (std::size_t i = 0; i + 2 < run.size(); i += 3) {
            set(x + static_cast<int>(i / 3), y,
                static_cast<ColorRef>(run[i + 2]) | static_cast<ColorRef>(run[i + 1]) << 8 |
                    static_cast<ColorRef>(run[i]) << 16);
        }
    }
};

// (blue, green, red) as the game's tables give colours, to a GetPixel value.
inline constexpr ColorRef bgr(int blue, int green, int red) {
    return static_cast<ColorRef>(red) | static_cast<ColorRef>(green) << 8 | static_cast<ColorRef>(blue) << 16;
}

}  // namespace fr::sim
