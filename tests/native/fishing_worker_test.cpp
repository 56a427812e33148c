/*
 * Tests FishingWorker against one fake 640x480 window that sim::Canvas paints straight into, with
 * no game host. The tests check that a fresh worker starts zeroed, and that cell masks come from
 * the worker's own columnX and viewTop. They also check that glyph blocks are read in one colour
 * at a time, row by row, and that the regroup marker and red rod marks are found from their
 * pixels.
 */
#include "automation/fishing_worker.h"

#include <gtest/gtest.h>

#include "game/recognition_texts.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/fake/fake_platform.h"
#include "shell/process_state.h"
#include "sim/canvas.h"
#include "sim/draw/recognition_draw.h"

namespace fr {
namespace {

struct WorkerFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    WindowHandle window = platform.addWindow(Point{0, 0}, Size{640, 480}, rgb(90, 120, 60));
    DeviceContext dc = platform.dcOf(window);
    // The canvas wraps the window's own pixel buffer, which is what the worker and the signature
    // checks read through dc.
    sim::Canvas canvas{640, 480, platform.window(window).pixels.data()};
    ProcessState state;
    FakeDrawPanel panel;
    MessageMasks masks = buildMessageMasks(panel);
    // worker is declared last because its context refers to platform, state, masks and panel,
    // which must already be built.
    FishingWorker worker{WorkerContext{platform, state, masks, panel}};
};

TEST_F(WorkerFixture, ANewWorkerIsAllZeros) {
    EXPECT_EQ(worker.gameWindow, 0u);
    EXPECT_EQ(worker.gameDc, 0u);
    EXPECT_EQ(worker.firstStepDone, 0);
    EXPECT_TRUE(worker.windowTitle.empty());
    // An OR of the fields is 0 only when every one of them is 0.
    EXPECT_EQ(worker.viewTop | worker.panelTop | worker.teamIndex | worker.leaderIndex | worker.workerIndex |
                  worker.columnX | worker.regroupBaseTick,
              0);
    EXPECT_EQ(
        worker.toggleAState | worker.toggleBState | worker.selectorState | worker.fishingMapId | worker.hoveredType, 0);
    EXPECT_TRUE(worker.lastCellMask.empty());
}

TEST_F(WorkerFixture, CellsAreReadFromTheWorkersOwnColumnAndView) {
    const int viewTop = 30;
    sim::drawFishingView(canvas, viewTop);
    // Each column's line 4 starts with a different character.
    for (std::size_t k = 0; k < sim::kViewColumns.size(); ++k) {
        const std::string line = std::string(texts::kMessageChars[k]) + texts::kMessageChars[k + 10];
        sim::drawMessageLine(canvas, panel, sim::kViewColumns[k], viewTop, 4, line);
    }
    worker.gameDc = dc;
    worker.viewTop = viewTop;
    worker.columnX = 266;
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(1, 4), masks.chars[2]));
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(2, 4), masks.chars[12]));
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(1, 3), masks.blank));
    worker.columnX = 520;
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(1, 4), masks.chars[4]));
    EXPECT_TRUE(worker.lastCellMask.empty()) << "a cell read is not stored";
}

TEST_F(WorkerFixture, GlyphBlocksAreReadInTheirOwnColourOnly) {
    // A glyph is 169 cells, 13 rows of 13. Every fifth cell and the last one are set.
    std::string glyph(169, '0');
    for (int i = 0; i < 169; i += 5) glyph[static_cast<std::size_t>(i)] = '1';
    glyph[168] = '1';
    sim::drawGlyphBlock(canvas, 200, 150, glyph, sim::kGlyphYellow);
    sim::drawGlyphBlock(canvas, 240, 150, glyph, sim::kGlyphGreen);
    worker.gameDc = dc;
    EXPECT_EQ(worker.readYellowGlyph(200, 150), glyph);
    EXPECT_EQ(worker.readGreenGlyph(240, 150), glyph);
    EXPECT_EQ(worker.readGreenGlyph(200, 150), std::string(169, '0')) << "yellow is not green";
    EXPECT_EQ(worker.readYellowGlyph(240, 150), std::string(169, '0')) << "green is not yellow";
    // This fills a 13x13 block and sets only two pixels. The expected indices 1 and 13 show
    // row-major order with 13 per row.
    canvas.fill(300, 150, 313, 163, sim::kDialogGround);
    canvas.set(301, 150, sim::kGlyphYellow);      // top row, second column
    canvas.set(300, 151, sim::bgr(4, 248, 252));  // second row, first column, within 4
    std::string expected(169, '0');
    expected[1] = expected[13] = '1';
    EXPECT_EQ(worker.readYellowGlyph(300, 150), expected) << "rows from the top, each from the left";
}

TEST_F(WorkerFixture, SharedSignatures) {
    EXPECT_EQ(isRegroupMarkerShown(platform, dc), 0);
    // Painting each signature point in its colour makes the marker show.
    for (const SignaturePoint& p : kRegroupMarkerSignature) canvas.set(p.x, p.y, sim::bgr(p.blue, p.green, p.red));
    EXPECT_EQ(isRegroupMarkerShown(platform, dc), 1);
    canvas.set(455, 36, sim::bgr(200, 236, 235));
    EXPECT_EQ(isRegroupMarkerShown(platform, dc), 0) << "red off by 5";

    // The pixels set at x 142 and 153, each 391 below the given y, are the two marks. The second
    // is slightly off pure red and still counts.
    EXPECT_FALSE(redRodMarksShown(platform, dc, 139, 22));
    canvas.set(142, 22 + 391, sim::bgr(0, 0, 248));
    EXPECT_FALSE(redRodMarksShown(platform, dc, 139, 22)) << "both marks are needed";
    canvas.set(153, 22 + 391, sim::bgr(2, 0, 244));
    EXPECT_TRUE(redRodMarksShown(platform, dc, 139, 22));
}

}  // namespace
}  // namespace fr
