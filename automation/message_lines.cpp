/*
 * Builds one reference ink mask per message character by drawing it on the panel, then reads masks
 * laid out the same way from a window's message cells. Callers compare the two byte for byte with
 * cellMasksEqual, and the blank and dot masks stand for an empty cell and a lone dot.
 * readGlyphBlock is separate: it returns a 13 x 13 colour-match string read top row first.
 */
#include "automation/message_lines.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/char_masks.h"
#include "game/recognition_texts.h"
#include "game/screen_reading.h"

namespace fr {

// Keeps the enum's count equal to the text table's length, so every index used for
// texts::kMessageChars and chars is valid.
static_assert(kMessageCharCount == texts::kMessageCharCount);

namespace {
constexpr int kLineOffsets[4] = {355, 367, 379, 391};
}

bool cellMasksEqual(const CellMask& a, const CellMask& b) {
    // The size check comes first, so a short reference mask never equals a read cell, even an
    // empty one.
    return a.size() == kCellMaskSize && b.size() == kCellMaskSize && a == b;
}

MessageMasks buildMessageMasks(DrawPanel& panel) {
    MessageMasks m;
    m.blank.assign(kCellMaskSize, 0);
    const PanelFont song{texts::kFontSong, 9};
    panel.setFont(song);
    for (int i = 0; i < kMessageCharCount; ++i) {
        const std::vector<std::uint8_t> mask = renderCharMask(panel, texts::kMessageChars[i], song, false);
        // The last 132 bytes: the top 11 rows of a 12-pixel-wide character,
        // which line up with a screen cell whose top row is the text's top row.
        const std::size_t n = std::min(mask.size(), kCellMaskSize);
        // When the rendered mask is shorter than 132 bytes, the whole of it is kept and stays
        // short.
        m.chars[static_cast<std::size_t>(i)].assign(mask.end() - static_cast<std::ptrdiff_t>(n), mask.end());
    }
    m.dot.assign(kCellMaskSize, 0);
    // Since rows run bottom first, byte 13 is the second row from the bottom, column 1.
    m.dot[13] = 1;
    return m;
}

Point messageCellOrigin(int columnX, int viewTop, int column, int line) {
    const int l = std::clamp(line, 1, 4);
    return {columnX + kCellWidth * (column - 1), viewTop + kLineOffsets[l - 1]};
}

CellMask readCellMask(Platform& p, DeviceContext dc, int columnX, int viewTop, int column, int line) {
    const Point o = messageCellOrigin(columnX, viewTop, column, line);
    std::vector<ColorRef> pixels;
    p.readPixels(dc, Rect{o.x, o.y, o.x + kCellWidth, o.y + kCellHeight}, pixels);
    CellMask mask;
    mask.reserve(kCellMaskSize);
    // The mask runs from the cell's bottom row up.
    for (int row = kCellHeight - 1; row >= 0; --row) {
        for (int col = 0; col < kCellWidth; ++col)
            mask.push_back(isInkPixel(pixels[static_cast<std::size_t>(row * kCellWidth + col)]) ? 1 : 0);
    }
    return mask;
}

std::string readGlyphBlock(Platform& p, DeviceContext dc, int x, int y, int blue, int green, int red) {
    std::vector<ColorRef> pixels;
    p.readPixels(dc, Rect{x, y, x + kGlyphBlockSize, y + kGlyphBlockSize}, pixels);
    std::string glyph;
    glyph.reserve(kGlyphBlockSize * kGlyphBlockSize);
    for (const ColorRef c : pixels) {
        const ColourTriple got = splitColour(c);
        const bool match =
            std::abs(got.blue - blue) <= 4 && std::abs(got.green - green) <= 4 && std::abs(got.red - red) <= 4;
        glyph.push_back(match ? '1' : '0');
    }
    return glyph;
}

}  // namespace fr
