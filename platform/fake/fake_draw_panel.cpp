#include "platform/fake/fake_draw_panel.h"

#include <algorithm>

namespace fr {

namespace {

// The characters of a GBK text: a lead byte of 0x81 or above starts a
// double-byte character, anything else is a single byte.
template <typename Each>
void forEachChar(std::string_view gbk, Each each) {
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        const std::size_t n = (lead >= 0x81 && i + 1 < gbk.size()) ? 2 : 1;
        each(gbk.substr(i, n));
        i += n;
    }
}

std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

std::uint32_t fontHash(const PanelFont& font) {
    std::uint32_t h = 2166136261U;
    for (const char c : font.face) h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
    return mix(h ^ static_cast<std::uint32_t>(font.points));
}

// A glyph is ink where its hash says so, about one pixel in three, inside the
// cell less its last column and bottom row (the spacing a real font leaves).
// A space, and any single byte below '!', is blank.
bool glyphInk(std::string_view ch, const PanelFont& font, int col, int row, int w, int h) {
    if (col >= w - 1 || row >= h - 1) return false;
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) <= ' ') return false;
    // 宋体's 鱼 and 竿 have strokes in their top row where the game's red
    // regroup call is tested (columns 3 and 2); the hash alone may leave those
    // pixels blank, and the call could then never be read.
    if (row == 0 && ((ch == "\xD3\xE3" && col == 3) || (ch == "\xB8\xCD" && col == 2))) return true;
    std::uint32_t code = 0;
    for (const char c : ch) code = code << 8 | static_cast<unsigned char>(c);
    const std::uint32_t v = mix(code * 0x9E3779B9U ^ fontHash(font) ^ mix(static_cast<std::uint32_t>(row * 64 + col)));
    return v % 100 < 34;
}

int charWidth(std::string_view ch, int height) {
    return ch.size() == 2 ? height : height / 2;
}

}  // namespace

FakeDrawPanel::FakeDrawPanel() : font_{"\xCB\xCE\xCC\xE5", 9} {
    resize(size_);
}

void FakeDrawPanel::setFont(const PanelFont& font) {
    font_ = font;
}

Size FakeDrawPanel::measureText(std::string_view gbk) {
    const int h = fontPixelHeight(font_.points);
    int w = 0;
    forEachChar(gbk, [&](std::string_view ch) { w += charWidth(ch, h); });
    return {w, h};
}

void FakeDrawPanel::resize(Size size) {
    size_ = Size{std::max(size.width, 0), std::max(size.height, 0)};
    pixels_.assign(static_cast<std::size_t>(size_.width) * size_.height, kBackground);
}

void FakeDrawPanel::clear() {
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
}

void FakeDrawPanel::drawText(int x, int y, std::string_view gbk) {
    ++draws_;
    const int h = fontPixelHeight(font_.points);
    int penX = x;
    forEachChar(gbk, [&](std::string_view ch) {
        const int w = charWidth(ch, h);
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                const int px = penX + col;
                const int py = y + row;
                if (px < 0 || py < 0 || px >= size_.width || py >= size_.height) continue;
                if (glyphInk(ch, font_, col, row, w, h)) {
                    pixels_[static_cast<std::size_t>(py) * size_.width + px] = textColour();
                }
            }
        }
        penX += w;
    });
}

ColorRef FakeDrawPanel::pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * size_.width + x];
}

PanelSnapshot FakeDrawPanel::snapshot() {
    PanelSnapshot s;
    s.width = size_.width;
    s.height = size_.height;
    const std::size_t rowSize = static_cast<std::size_t>((size_.width * 3 + 3) / 4 * 4);
    s.bgr.assign(rowSize * static_cast<std::size_t>(size_.height), 0);
    for (int row = 0; row < size_.height; ++row) {
        const int y = size_.height - 1 - row;  // stored bottom row first
        for (int x = 0; x < size_.width; ++x) {
            const ColorRef c = pixel(x, y);
            std::uint8_t* px = &s.bgr[static_cast<std::size_t>(row) * rowSize + static_cast<std::size_t>(x) * 3];
            px[0] = static_cast<std::uint8_t>(c >> 16);
            px[1] = static_cast<std::uint8_t>(c >> 8);
            px[2] = static_cast<std::uint8_t>(c);
        }
    }
    return s;
}

}  // namespace fr
