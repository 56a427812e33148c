/*
 * Finds a 3-byte-per-pixel BMP template inside a captured screen region. cutTemplateRows splits
 * the template into its pixel rows, bottom row first, without padding. findBitmapInCapture scans
 * each capture row with matchBitmapRow for the template's bottom row, then checks the rows above
 * it at the capture's row stride, every byte within the tolerance. findBitmap captures the region
 * first, and findFishingPanel runs it on one fixed area with the embedded panel icon.
 */
#include "game/bitmap_search.h"

#include <cstdlib>
#include <vector>

#include "game/embedded_data.h"

namespace fr {

namespace {

// The caller must make sure data holds at least row.size() bytes.
inline bool rowMatchesAt(const std::uint8_t* data, std::span<const std::uint8_t> row, int tolerance) {
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (std::abs(static_cast<int>(data[k]) - static_cast<int>(row[k])) > tolerance) return false;
    }
    return true;
}

struct TemplateRows {
    int width = 0;
    int height = 0;
    std::vector<std::span<const std::uint8_t>> rows;  // bottom row first, padding cut off
};

// Offsets 18, 22 and 34 are the BMP header's width, height and image size. The row stride comes
// from the image size, e.g. 1200 bytes over 10 rows gives 120. It must cover 3 bytes per pixel,
// and all rows must lie inside the picture.
bool cutTemplateRows(BmpTemplate picture, TemplateRows& out) {
    if (picture.size() < static_cast<std::size_t>(kBmpHeaderSize)) return false;
    const int w = readLe32(picture, 18);
    const int h = readLe32(picture, 22);
    const int imageSize = readLe32(picture, 34);
    if (w <= 0 || h <= 0 || imageSize <= 0) return false;
    const int rowSize = imageSize / h;
    if (rowSize < w * 3 ||
        static_cast<std::size_t>(kBmpHeaderSize) + static_cast<std::size_t>(rowSize) * h > picture.size())
        return false;
    out.width = w;
    out.height = h;
    for (int j = 0; j < h; ++j) {
        out.rows.push_back(
            picture.subspan(kBmpHeaderSize + static_cast<std::size_t>(j) * rowSize, static_cast<std::size_t>(w) * 3));
    }
    return true;
}

}  // namespace

// Steps by whole pixels from first, so a match is pixel-aligned only when first is. last is the
// last byte a match may touch, clamped to the capture's end, e.g. a 30-byte row with first 0 and
// last 59 tries 0, 3, … up to 30.
long matchBitmapRow(std::span<const std::uint8_t> capture, std::span<const std::uint8_t> row, long first, long last,
                    int tolerance) {
    if (row.empty() || first < 0) return -1;
    const long len = static_cast<long>(row.size());
    if (last >= static_cast<long>(capture.size())) last = static_cast<long>(capture.size()) - 1;
    for (long p = first; p + len - 1 <= last; p += 3) {
        if (rowMatchesAt(capture.data() + p, row, tolerance)) return p;
    }
    return -1;
}

bool findBitmapInCapture(const RegionCapture& capture, BmpTemplate picture, int tolerance, int& x, int& y) {
    if (capture.size() < static_cast<std::size_t>(kBmpHeaderSize)) return false;
    TemplateRows t;
    if (!cutTemplateRows(picture, t)) return false;
    const int W = readLe32(capture, 18);
    const int H = readLe32(capture, 22);
    const long R = bmpRowSize(W);
    if (t.width > W || t.height > H) return false;
    const std::span<const std::uint8_t> bytes(capture);
    for (int r = 0; r <= H - t.height; ++r) {
        const long rowStart = kBmpHeaderSize + r * R;
        // The last byte a candidate's bottom row may use: the row's last pixel,
        // so a template row never reaches into the padding or the next row.
        const long rowLast = rowStart + static_cast<long>(W) * 3 - 1;
        long p = rowStart;
        for (;;) {
            p = matchBitmapRow(bytes, t.rows[0], p, rowLast, tolerance);
            if (p < 0) break;
            bool all = true;
            for (int j = 1; j < t.height && all; ++j) {
                // Row j of the template sits j rows higher on screen, which in bottom-up storage
                // is j strides further on.
                all = rowMatchesAt(bytes.data() + p + j * R, t.rows[static_cast<std::size_t>(j)], tolerance);
            }
            if (all) {
                // c is the match's column. y turns the bottom-up row r into the match's top row
                // counted from the top, e.g. H 150, r 0 and a 10-row template add 140 to the value
                // at offset 14.
                const int c = static_cast<int>((p - rowStart) / 3);
                x = readLe32(capture, 10) + c;
                y = readLe32(capture, 14) + H - r - t.height;
                return true;
            }
            p += 3;  // the next column of the same row
        }
    }
    return false;
}

bool findBitmap(Platform& p, DeviceContext dc, int left, int top, int right, int bottom, BmpTemplate picture,
                int tolerance, int& x, int& y) {
    const RegionCapture capture = captureRegion(p, dc, left, top, right, bottom);
    return findBitmapInCapture(capture, picture, tolerance, x, y);
}

BmpTemplate fishingPanelIcon() {
    return embedded::fishingPanelIconBmp();
}

bool findFishingPanel(Platform& p, DeviceContext dc, std::int32_t& viewTop, std::int32_t& panelTop) {
    // viewTop is set even when the icon is not found; panelTop then keeps its old value.
    viewTop = 22;
    int x = 0;
    int y = 0;
    if (!findBitmap(p, dc, 560, 0, 585, 150, fishingPanelIcon(), 3, x, y)) return false;
    panelTop = y - 8;
    return true;
}

}  // namespace fr
