/*
 * Pixel helpers of the worker: the cell and glyph readers go through the worker's own gameDc and
 * its column and view bases, while the two free tests check fixed screen points on whatever device
 * context they are given.
 */
#include "automation/fishing_worker.h"

namespace fr {

CellMask FishingWorker::captureLineCellMask(std::int32_t column, std::int32_t line) {
    return readCellMask(platform(), gameDc, columnX, viewTop, column, line);
}

std::string FishingWorker::readYellowGlyph(std::int32_t x, std::int32_t y) {
    return readGlyphBlock(platform(), gameDc, x, y, 0, 252, 248);
}

std::string FishingWorker::readGreenGlyph(std::int32_t x, std::int32_t y) {
    return readGlyphBlock(platform(), gameDc, x, y, 0, 252, 0);
}

std::int32_t isRegroupMarkerShown(Platform& p, DeviceContext dc) {
    return signatureMatches(p, dc, kRegroupMarkerSignature) ? 1 : 0;
}

bool redRodMarksShown(Platform& p, DeviceContext dc, std::int32_t columnX, std::int32_t viewTop) {
    // For example, columnX 139 and viewTop 0 check (142, 391) and (153, 391).
    return pixelMatches(p, dc, columnX + 3, viewTop + 391, 0, 0, 248) &&
           pixelMatches(p, dc, columnX + 14, viewTop + 391, 0, 0, 248);
}

}  // namespace fr
