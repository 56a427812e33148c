#include "sim/draw/recognition_draw.h"

#include "automation/message_lines.h"
#include "game/bitmap_search.h"
#include "game/char_masks.h"
#include "game/recognition_texts.h"
#include "game/screen_reading.h"

namespace fr::sim {

namespace {

// The lit pixels that answer each test of the decision trees on the way to a
// digit; pixels the tree tests and must find dark are left unlit.
const std::vector<Point>& sharedLit(int digit) {
    static const std::array<std::vector<Point>, 10> table = {{
        {},                // 0: depends on the layout
        {{3, 0}},          // 1
        {{2, 0}, {4, 1}},  // 2
        {{2, 0}},          // 3
        {{4, 0}},          // 4
        {},                // 5
        {{2, 0}, {0, 2}},  // 6
        {},
        {},
        {},  // 7, 8, 9
    }};
    return table[static_cast<std::size_t>(digit)];
}

std::vector<int> digitsOf(int n) {
    if (n <= 0) return {0};
    std::vector<int> d;
    for (; n > 0 && d.size() < 3; n /= 10) d.insert(d.begin(), n % 10);
    return d;
}

}  // namespace

bool drawMapStrip(Canvas& canvas, MapId map, int alternative) {
    const auto sig = mapSignature(map, alternative);
    if (sig.empty()) return false;
    canvas.drawRun(kMapStripLeft, kMapStripTop, sig);
    return true;
}

std::vector<Point> digitLitPixels(CoordinateStyle style, int digit) {
    if (digit < 0 || digit > 9) return {};
    const bool a = style == CoordinateStyle::A;
    switch (digit) {
        case 0:
            return {{1, 0}};
        case 5:
            return a ? std::vector<Point>{{1, 0}, {6, 0}, {1, 1}, {1, 3}}
                     : std::vector<Point>{{1, 0}, {4, 0}, {5, 0}, {1, 3}};
        case 7:
            return a ? std::vector<Point>{{1, 0}, {6, 0}, {1, 1}} : std::vector<Point>{{1, 0}, {4, 0}, {5, 0}};
        case 8:
            return a ? std::vector<Point>{{1, 0}, {5, 0}} : std::vector<Point>{{1, 0}, {4, 0}, {1, 3}};
        case 9:
            return a ? std::vector<Point>{{1, 0}, {5, 0}, {0, 3}} : std::vector<Point>{{1, 0}, {4, 0}};
        default:
            return sharedLit(digit);
    }
}

void drawCoordinateDigits(Canvas& canvas, CoordinateStyle style, std::vector<int> xDigits, std::vector<int> yDigits) {
    const CoordinateLayout& layout = style == CoordinateStyle::A ? kLayoutA : kLayoutB;
    // The display's ground: from the shown pixel to past the Y number's last digit.
    canvas.fill(18, kCoordinateRow - 2, layout.yStart + 4 * layout.pitch + 2, 77, kCoordinateGround);
    canvas.set(22, 74, bgr(232, 236, 236));
    if (style == CoordinateStyle::A) canvas.set(33, 74, bgr(248, 252, 248));
    auto number = [&](int left, const std::vector<int>& digits) {
        for (std::size_t i = 0; i < digits.size(); ++i) {
            const int x = left + static_cast<int>(i) * layout.pitch;
            for (const Point p : digitLitPixels(style, digits[i]))
                canvas.set(x + p.x, kCoordinateRow + p.y, kCoordinateLit);
        }
    };
    number(layout.xStart, xDigits);
    number(layout.yStart, yDigits);
}

void drawCoordinates(Canvas& canvas, CoordinateStyle style, int x, int y) {
    drawCoordinateDigits(canvas, style, digitsOf(x), digitsOf(y));
}

void drawFishingPanelIcon(Canvas& canvas, int x, int y) {
    const auto icon = fishingPanelIcon();
    const int w = readLe32(icon, 18);
    const int h = readLe32(icon, 22);
    const int rowSize = readLe32(icon, 34) / h;
    for (int row = 0; row < h; ++row) {
        const auto* px = icon.data() + kBmpHeaderSize + static_cast<std::size_t>(row) * rowSize;
        canvas.drawRun(x, y + h - 1 - row, std::span<const std::uint8_t>(px, static_cast<std::size_t>(w) * 3));
    }
}

void drawFishingView(Canvas& canvas, int viewTop) {
    for (const int columnX : kViewColumns) {
        canvas.fill(columnX - 2, viewTop + 353, columnX + 118, viewTop + 404, kMessageGround);
    }
}

void drawMessageLine(Canvas& canvas, DrawPanel& panel, int columnX, int viewTop, int line, std::string_view gbk,
                     ColorRef ink) {
    const std::vector<std::uint8_t> mask = renderCharMask(panel, gbk, PanelFont{texts::kFontSong, 9}, true);
    const Size s = panel.size();
    const Point o = messageCellOrigin(columnX, viewTop, 1, line);
    for (int row = 0; row < s.height; ++row) {
        for (int col = 0; col < s.width; ++col) {
            // Mask rows run bottom-up.
            if (mask[static_cast<std::size_t>(s.height - 1 - row) * s.width + col] != 0) {
                canvas.set(o.x + col, o.y + row, ink);
            }
        }
    }
}

void drawGlyphBlock(Canvas& canvas, int x, int y, std::string_view glyph, ColorRef colour) {
    for (int i = 0; i < kGlyphBlockSize * kGlyphBlockSize; ++i) {
        const bool on = static_cast<std::size_t>(i) < glyph.size() && glyph[static_cast<std::size_t>(i)] == '1';
        canvas.set(x + i % kGlyphBlockSize, y + i / kGlyphBlockSize, on ? colour : kDialogGround);
    }
}

}  // namespace fr::sim
