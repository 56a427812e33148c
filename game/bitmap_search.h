// Small pictures (BMP templates) searched for in captures of a game window,
// and the fishing panel found by its icon.
#pragma once

#include <cstdint>
#include <span>

#include "game/screen_reading.h"
#include "platform/platform.h"

namespace fr {

// A BMP template: the bytes of a complete 24-bit BMP file (image size field
// filled, rows bottom-up, each padded to a multiple of 4).
using BmpTemplate = std::span<const std::uint8_t>;

// First offset p = first, first + 3, ... with p + row.size() - 1 <= last at
// which every byte of row lies within tolerance of capture[p + k]; -1 if none.
long matchBitmapRow(std::span<const std::uint8_t> capture, std::span<const std::uint8_t> row, long first, long last,
                    int tolerance);

// Searches the client rectangle (right and bottom exclusive) for the picture.
// The hit is the occurrence with the lowest bottom edge, then the leftmost;
// (x, y) is its top-left pixel. Without a hit x and y keep their values.
bool findBitmap(Platform& p, DeviceContext dc, int left, int top, int right, int bottom, BmpTemplate picture,
                int tolerance, int& x, int& y);

// The same search over a capture already taken.
bool findBitmapInCapture(const RegionCapture& capture, BmpTemplate picture, int tolerance, int& x, int& y);

// The 8 x 10 icon at the top of the game's fishing panel (embedded data).
BmpTemplate fishingPanelIcon();

// Sets viewTop to 22 and, when the icon shows in the strip (560, 0)-(585, 150),
// panelTop to the icon's top minus 8; gives whether it was found.
bool findFishingPanel(Platform& p, DeviceContext dc, std::int32_t& viewTop, std::int32_t& panelTop);

}  // namespace fr
