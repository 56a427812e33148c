// 24-bit BMP files as the simulator meets them: embedded pictures it draws
// and item pictures it makes for its scenes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/canvas.h"

namespace fr::sim {

// Draws the file's pixels with the picture's top-left pixel at (x, y);
// nothing for a file too short for its header or an unsupported one. With a
// shade, every channel is drawn that far off its stored value: up where that
// fits in a byte, else down.
void drawBmp(Canvas& canvas, std::span<const std::uint8_t> bmp, int x, int y, int shade = 0);

// A 24-bit BMP file of width x height pixels; bgr holds the colour triples
// (blue, green, red) row by row from the top, width x 3 bytes a row.
std::vector<std::uint8_t> makeBmp(int width, int height, std::span<const std::uint8_t> bgr);

}  // namespace fr::sim
