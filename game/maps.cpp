/*
 * Tells which map a window shows and where the character stands on it, using only pixels read from
 * the window. Map checks capture the one-row name strip and search it for each map's one or two
 * stored colour runs, within 2 per byte. detectStartMap captures the strip once and tests three
 * maps against that one capture. Coordinate reading first checks that the display is shown and
 * picks a digit layout from one probe pixel. It then reads x and y as up to three digits each, and
 * each digit is decided by a short tree of lit or unlit probes near its reference point.
 */
#include "game/maps.h"

#include "game/embedded_data.h"
#include "game/screen_reading.h"

namespace fr {

namespace {

bool stripShows(const RegionCapture& strip, MapId map) {
    // Both alternatives are tried, and an empty one is skipped, so a map with only its first
    // signature can still match on that one.
    for (int alt = 1; alt <= 2; ++alt) {
        const auto sig = mapSignature(map, alt);
        if (!sig.empty() && findSignature(strip, sig, 2).found) return true;
    }
    return false;
}

bool hasSignatures(MapId map) {
    // Only the first alternative is checked, so isOnMap skips the capture entirely for an id with
    // no signatures.
    return !mapSignature(map, 1).empty();
}

RegionCapture captureStrip(Platform& p, DeviceContext dc) {
    // Right and bottom are exclusive edges here, so this is one row, y 19, of 43 pixels, x 36 to
    // 78.
    return captureRegion(p, dc, kMapStripLeft, kMapStripTop, kMapStripLeft + kMapStripWidth, kMapStripTop + 1);
}

bool lit(Platform& p, DeviceContext dc, int x, int y) {
    return isLitPixel(p.getPixel(dc, x, y));
}

// The branch both layouts share when (x + 1, y) is not lit.
int digitWithoutFirstStroke(Platform& p, DeviceContext dc, int x, int y) {
    // The probes go in a fixed order, and each answer narrows the candidates. For example, lit at
    // (x+2, y) and (x+4, y+1) gives 2, whatever the other pixels are.
    if (lit(p, dc, x + 2, y)) {
        if (lit(p, dc, x + 4, y + 1)) return 2;
        return lit(p, dc, x, y + 2) ? 6 : 3;
    }
    if (lit(p, dc, x + 3, y)) return 1;
    return lit(p, dc, x + 4, y) ? 4 : -1;
}

// The decision trees of the two layouts; -1 for an unreadable digit.
int digitA(Platform& p, DeviceContext dc, int x, int y) {
    if (!lit(p, dc, x + 1, y)) return digitWithoutFirstStroke(p, dc, x, y);
    if (lit(p, dc, x + 6, y)) {
        // With (x+6, y) lit, an unlit (x+1, y+1) fits no digit of this layout.
        if (!lit(p, dc, x + 1, y + 1)) return -1;
        return lit(p, dc, x + 1, y + 3) ? 5 : 7;
    }
    if (lit(p, dc, x + 5, y)) return lit(p, dc, x, y + 3) ? 9 : 8;
    return 0;
}

int digitB(Platform& p, DeviceContext dc, int x, int y) {
    if (!lit(p, dc, x + 1, y)) return digitWithoutFirstStroke(p, dc, x, y);
    if (!lit(p, dc, x + 4, y)) return 0;
    if (lit(p, dc, x + 5, y)) return lit(p, dc, x + 1, y + 3) ? 5 : 7;
    return lit(p, dc, x + 1, y + 3) ? 8 : 9;
}

template <typename Digit>
int readNumber(Platform& p, DeviceContext dc, int x, int y, int pitch, Digit digit) {
    int value = 0;
    // Digits are read left to right at pitch steps, and the first unreadable digit ends the
    // number. Digits 1 and 2 followed by an unreadable third give 12.
    for (int i = 0; i < 3; ++i) {
        const int d = digit(p, dc, x + i * pitch, y);
        if (d < 0) break;
        value = value * 10 + d;
    }
    return value;
}

}  // namespace

std::span<const std::uint8_t> mapSignature(MapId map, int alternative) {
    return embedded::mapNameSignature(map, alternative);
}

bool isLitPixel(ColorRef c) {
    const ColourTriple t = splitColour(c);
    return t.blue > 79 && t.green > 131 && t.red > 127;
}

bool isOnMap(Platform& p, DeviceContext dc, MapId map) {
    if (!hasSignatures(map)) return false;
    return stripShows(captureStrip(p, dc), map);
}

MapId detectStartMap(Platform& p, DeviceContext dc) {
    const RegionCapture strip = captureStrip(p, dc);
    for (const MapId map : {kSellingMap, kFishingMapA, kFishingMapB}) {
        if (stripShows(strip, map)) return map;
    }
    return kNoMap;
}

int readDigitsA(Platform& p, DeviceContext dc, int x, int y) {
    return readNumber(p, dc, x, y, kLayoutA.pitch, digitA);
}

int readDigitsB(Platform& p, DeviceContext dc, int x, int y) {
    return readNumber(p, dc, x, y, kLayoutB.pitch, digitB);
}

int readMapCoordinates(Platform& p, DeviceContext dc, int* x, int* y) {
    // All three channels of (22, 74) must be at least 200 for the display to count as shown.
    // Otherwise 0 is returned and x and y are left untouched.
    const ColourTriple shown = readPixelChannels(p, dc, 22, 74);
    if (shown.blue < 200 || shown.green < 200 || shown.red < 200) return 0;
    // Within 4 of (248, 252, 248) at (33, 74) selects layout A. Any other colour there selects
    // layout B.
    if (pixelMatches(p, dc, 33, 74, 248, 252, 248)) {
        if (x != nullptr) *x = readDigitsA(p, dc, kLayoutA.xStart, kCoordinateRow);
        if (y != nullptr) *y = readDigitsA(p, dc, kLayoutA.yStart, kCoordinateRow);
    } else {
        if (x != nullptr) *x = readDigitsB(p, dc, kLayoutB.xStart, kCoordinateRow);
        if (y != nullptr) *y = readDigitsB(p, dc, kLayoutB.yStart, kCoordinateRow);
    }
    return 1;
}

}  // namespace fr
