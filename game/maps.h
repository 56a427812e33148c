// Which game map a window shows, told from the map-name strip, and where the
// character stands on it, read from the coordinate display's digits.
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace fr {

// The number under which the program keeps a map's name signatures and
// overlay data: 1 to 19 and 100; 0 is no known map.
using MapId = int;

inline constexpr MapId kNoMap = 0;
inline constexpr MapId kSellingMap = 1;  // 长安城
inline constexpr MapId kFishingMapA = 9;
inline constexpr MapId kFishingMapB = 5;

// The strip of 43 pixels from (36, 19) to (78, 19) that shows the map's name.
inline constexpr int kMapStripLeft = 36;
inline constexpr int kMapStripTop = 19;
inline constexpr int kMapStripWidth = 43;

// Signature 1 or 2 of a map: 129 bytes of colour triples; empty for an id
// without signatures.
std::span<const std::uint8_t> mapSignature(MapId map, int alternative);

bool isOnMap(Platform& p, DeviceContext dc, MapId map);

// Tries 1, then 9, then 5 on one capture of the strip; 0 when none matches.
MapId detectStartMap(Platform& p, DeviceContext dc);

// 1 with the numbers asked for when the coordinate display shows, 0 (and
// nothing written) when it does not.
int readMapCoordinates(Platform& p, DeviceContext dc, int* x, int* y);

// One number of up to three digits whose first digit's reference point is
// (x, y); an unreadable digit ends the number there (an unreadable first one
// gives 0).
int readDigitsA(Platform& p, DeviceContext dc, int x, int y);
int readDigitsB(Platform& p, DeviceContext dc, int x, int y);

// The layouts of the coordinate display.
struct CoordinateLayout {
    int pitch;
    int xStart;
    int yStart;
};
inline constexpr CoordinateLayout kLayoutA{8, 38, 79};
inline constexpr CoordinateLayout kLayoutB{7, 36, 77};
inline constexpr int kCoordinateRow = 66;

// Lit as the coordinate display's digits are drawn: blue above 79, green
// above 131 and red above 127.
bool isLitPixel(ColorRef c);

}  // namespace fr
