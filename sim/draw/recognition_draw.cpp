/*
 * Draws the elements recognition reads onto a Canvas: the map-name strip from embedded signatures,
 * the coordinate display built from the fewest lit pixels per digit, the fishing panel's icon, the
 * empty message areas, message lines and dialog glyph blocks. A message line is rendered through a
 * DrawPanel (font, measure, resize, clear, draw, snapshot, in that order), and only the snapshot's
 * pixels in the panel's text colour are copied to the canvas in the chosen ink.
 */
#include "sim/draw/recognition_draw.h"

#include "game/embedded_data.h"
#include "sim/draw/bmp.h"
#include "sim/game_look.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

// The lit pixels that answer each test of the decision trees on the way to a
// digit; pixels the tree tests and must find dark are left unlit.
const std::vector<Point>& sharedLit(int digit) {
    // digitLitPixels reaches this table only for the digits 1, 2, 3, 4 and 6; the other digits are
    // answered in its switch.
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
    // The digit must be 0 to 9; digitLitPixels checks this before calling.
    return table[static_cast<std::size_t>(digit)];
}

// Most significant digit first; zero or a negative number gives the single digit 0. At most three
// digits are kept: 1234 yields 2, 3, 4.
std::vector<int> digitsOf(int n) {
    if (n <= 0) return {0};
    std::vector<int> d;
    for (; n > 0 && d.size() < 3; n /= 10) d.insert(d.begin(), n % 10);
    return d;
}

}  // namespace

bool drawMapStrip(Canvas& canvas, int map, int alternative) {
    const auto sig = embedded::mapNameSignature(map, alternative);
    // A map or alternative with no signature draws nothing.
    if (sig.empty()) return false;
    canvas.drawRun(look::kMapNameStrip.x, look::kMapNameStrip.y, sig);
    return true;
}

std::vector<Point> digitLitPixels(CoordinateStyle style, int digit) {
    // An out-of-range digit, such as -1 from drawCoordinateDigits, gives no lit pixels, so its
    // position shows only the ground.
    if (digit < 0 || digit > 9) return {};
    const bool a = style == CoordinateStyle::A;
    switch (digit) {
        case 0:
            return {{1, 0}};
        case 5:
            // Digits 5, 7, 8 and 9 have different lit pixels in the two layouts; 0 is the same in
            // both.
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
    const look::CoordinateLayoutLook& layout = style == CoordinateStyle::A ? look::kCoordinatesA : look::kCoordinatesB;
    // The display's ground: from the shown pixel to past the Y number's last digit.
    canvas.fill(18, look::kCoordinateRow - 2, layout.yStart + 4 * layout.pitch + 2, 77, kCoordinateGround);
    // The pixel that says the display is shown is drawn in both layouts; the layout mark is drawn
    // only for A.
    canvas.set(look::kCoordinatesShown.at.x, look::kCoordinatesShown.at.y, look::kCoordinatesShown.colour);
    if (style == CoordinateStyle::A)
        canvas.set(look::kLayoutAMark.at.x, look::kLayoutAMark.at.y, look::kLayoutAMark.colour);
    auto number = [&](int left, const std::vector<int>& digits) {
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // Digit i's reference point is i pitches right of the number's start, on the
            // coordinate row.
            const int x = left + static_cast<int>(i) * layout.pitch;
            for (const Point p : digitLitPixels(style, digits[i]))
                canvas.set(x + p.x, look::kCoordinateRow + p.y, kCoordinateLit);
        }
    };
    number(layout.xStart, xDigits);
    number(layout.yStart, yDigits);
}

void drawCoordinates(Canvas& canvas, CoordinateStyle style, int x, int y) {
    drawCoordinateDigits(canvas, style, digitsOf(x), digitsOf(y));
}

void drawFishingPanelIcon(Canvas& canvas, int x, int y) {
    drawBmp(canvas, embedded::fishingPanelIconBmp(), x, y);
}

void drawFishingView(Canvas& canvas, int viewTop) {
    for (const int columnX : kViewColumns) {
        // Each column's area runs from 2 pixels left of the column to 118 right of it, rows 353 to
        // 403 below the view's top.
        canvas.fill(columnX - 2, viewTop + 353, columnX + 118, viewTop + 404, kMessageGround);
    }
}

void drawMessageLine(Canvas& canvas, DrawPanel& panel, int columnX, int viewTop, int line, std::string_view gbk,
                     ColorRef ink) {
    if (line < 1 || line > static_cast<int>(look::kMessageLineTops.size())) return;
    panel.setFont(PanelFont{sim_texts::kMessageFont, look::kMessageFontPoints});
    const Size extent = panel.measureText(gbk);
    // The panel is sized to the text, so its snapshot holds the text and nothing else.
    panel.resize(extent);
    panel.clear();
    panel.drawText(0, 0, gbk);
    const PanelSnapshot shot = panel.snapshot();
    // Empty text or a snapshot of another size than measured draws nothing.
    if (extent.width <= 0 || extent.height <= 0 || shot.width != extent.width || shot.height != extent.height) return;
    // Snapshot rows are padded to whole words and run bottom-up.
    const std::size_t rowSize = (static_cast<std::size_t>(shot.width) * 3 + 3) / 4 * 4;
    if (shot.bgr.size() < rowSize * static_cast<std::size_t>(shot.height)) return;
    const ColorRef text = panel.textColour();
    const int x0 = columnX;
    const int y0 = viewTop + look::kMessageLineTops[static_cast<std::size_t>(line - 1)];
    for (int row = 0; row < shot.height; ++row) {
        // Canvas row `row` comes from snapshot row height - 1 - row, because the snapshot is
        // stored bottom-up.
        const std::uint8_t* px = shot.bgr.data() + static_cast<std::size_t>(shot.height - 1 - row) * rowSize;
        for (int col = 0; col < shot.width; ++col, px += 3) {
            // Only the text colour itself: the game draws its text without smoothing.
            if (bgr(px[0], px[1], px[2]) == text) canvas.set(x0 + col, y0 + row, ink);
        }
    }
}

void drawDotMessageLine(Canvas& canvas, DrawPanel& panel, int columnX, int viewTop, int line, std::string_view gbk,
                        ColorRef ink) {
    if (line < 1 || line > static_cast<int>(look::kMessageLineTops.size())) return;
    const int top = viewTop + look::kMessageLineTops[static_cast<std::size_t>(line - 1)];
    canvas.set(columnX + look::kEscapeDot.x, top + look::kEscapeDot.y, kMessageInk);
    // The text starts one cell to the right, past the dot.
    drawMessageLine(canvas, panel, columnX + look::kMessageCellWidth, viewTop, line, gbk, ink);
}

void drawGlyphBlock(Canvas& canvas, int x, int y, std::string_view glyph, ColorRef colour) {
    constexpr int n = look::kGlyphBlockSize;
    // Every pixel of the block is written: a glyph string shorter than the block leaves the rest
    // in the dialog's ground.
    for (int i = 0; i < n * n; ++i) {
        const bool on = static_cast<std::size_t>(i) < glyph.size() && glyph[static_cast<std::size_t>(i)] == '1';
        canvas.set(x + i % n, y + i / n, on ? colour : kDialogGround);
    }
}

}  // namespace fr::sim
