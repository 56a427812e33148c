/*
 * Reads and writes uncompressed 24-bit BMP files. drawBmp takes the width, height, bit depth and
 * pixel-data offset from the little-endian header and copies each pixel onto the canvas, turning
 * the bottom-up storage back into top-down rows. makeBmp writes a 54-byte header and packs
 * top-down colour triples into padded bottom-up rows. Both use the same helpers and row stride, so
 * a file made from a full bgr buffer draws back, with shade 0, as the triples it was made from.
 */
#include "sim/draw/bmp.h"

#include <algorithm>

namespace fr::sim {

namespace {

constexpr std::size_t kHeaderSize = 54;  // file header 14 + BITMAPINFOHEADER 40

// Assembles four bytes, lowest first; drawBmp reads only offsets that its header-size check keeps
// in range.
std::int32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Writes the low `bytes` bytes of v, lowest first; for example 24 in two bytes becomes 0x18, 0x00.
void putLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rows are padded to whole 32-bit words.
std::size_t rowBytes(int width) {
    // For example, width 5 takes 15 bytes, rounded up to 16.
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// Channel 250 shaded by 10 would pass 255, so it becomes 240; a shade of 0 leaves the channel
// unchanged.
std::uint8_t shaded(std::uint8_t channel, int by) {
    return static_cast<std::uint8_t>(channel + by <= 255 ? channel + by : channel - by);
}

}  // namespace

void drawBmp(Canvas& canvas, std::span<const std::uint8_t> bmp, int x, int y, int shade) {
    if (bmp.size() < kHeaderSize) return;
    const int w = le32(bmp, 18);
    const int h = le32(bmp, 22);
    const int bits = bmp[28] | bmp[29] << 8;
    // Only positive sizes at 24 bits are drawn, so a negative (top-down) height draws nothing.
    if (w <= 0 || h <= 0 || bits != 24) return;
    // The pixels start where the header's offset says, which need not be directly after the 54
    // header bytes.
    const std::size_t pixels = static_cast<std::size_t>(le32(bmp, 10));
    const std::size_t row = rowBytes(w);
    for (int r = 0; r < h; ++r) {
        // Stored bottom-up: the file's first row is the picture's bottom row.
        const std::size_t base = pixels + static_cast<std::size_t>(h - 1 - r) * row;
        for (int c = 0; c < w; ++c) {
            const std::size_t i = base + static_cast<std::size_t>(c) * 3;
            // Pixels past the end of a truncated file are skipped; those off the canvas are
            // clipped by set.
            if (i + 2 < bmp.size())
                canvas.set(x + c, y + r,
                           bgr(shaded(bmp[i], shade), shaded(bmp[i + 1], shade), shaded(bmp[i + 2], shade)));
        }
    }
}

std::vector<std::uint8_t> makeBmp(int width, int height, std::span<const std::uint8_t> bgr) {
    const std::size_t row = rowBytes(width);
    const std::size_t image = row * static_cast<std::size_t>(height);
    // Zero-filled, so row padding and the header fields not written below (compression,
    // resolution, palette counts) stay 0.
    std::vector<std::uint8_t> b(kHeaderSize + image, 0);
    b[0] = 'B';
    b[1] = 'M';
    putLe(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    putLe(b, 10, kHeaderSize, 4);
    putLe(b, 14, 40, 4);
    putLe(b, 18, static_cast<std::uint32_t>(width), 4);
    putLe(b, 22, static_cast<std::uint32_t>(height), 4);
    putLe(b, 26, 1, 2);   // planes
    putLe(b, 28, 24, 2);  // bits per pixel
    putLe(b, 34, static_cast<std::uint32_t>(image), 4);
    const std::size_t source = static_cast<std::size_t>(width) * 3;
    for (int r = 0; r < height; ++r) {
        const std::size_t from = static_cast<std::size_t>(height - 1 - r) * source;
        // A row whose source lies past the end of bgr is left zero, which is black.
        if (from + source > bgr.size()) continue;
        std::copy_n(bgr.begin() + static_cast<std::ptrdiff_t>(from), source,
                    b.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + static_cast<std::size_t>(r) * row));
    }
    return b;
}

}  // namespace fr::sim
