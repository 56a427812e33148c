// Recognition against the simulated game client: what the simulator's layers
// draw, the program's readers read back, also after the game changes them.
#include "sim/recognition_layers.h"

#include <gtest/gtest.h>

#include "automation/fishing_worker.h"
#include "game/bitmap_search.h"
#include "game/maps.h"
#include "game/recognition_texts.h"
#include "platform/fake/fake_draw_panel.h"
#include "shell/process_state.h"
#include "sim/fake_game_host.h"
#include "tests/support/gbk.h"

namespace fr::sim {
namespace {

// One game window at (100, 100) with four layers. Raw pointers are kept so tests can change the
// layers after the game owns them.
class RecognitionLayersTest : public ::testing::Test {
protected:
    FakePlatform platform{Size{1920, 1080}};
    FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{100, 100}, testing::gbk("一区"), testing::gbk("张三"), "42");
    DeviceContext dc = platform.dcOf(window);
    FakeDrawPanel gamePanel;
    FakeDrawPanel programPanel;
    ProcessState state;
    // The masks come from the program's own panel, not the game's font panel, so reading back does
    // not rely on sharing one object.
    MessageMasks masks = buildMessageMasks(programPanel);
    MapLayer* map = nullptr;
    FishingPanelIconLayer* icon = nullptr;
    FishingViewLayer* view = nullptr;
    GlyphBlockLayer* glyphs = nullptr;

    RecognitionLayersTest() {
        auto m = std::make_unique<MapLayer>(9, 1, CoordinateStyle::A, Point{123, 45});
        auto i = std::make_unique<FishingPanelIconLayer>(Point{570, 40});
        auto v = std::make_unique<FishingViewLayer>(gamePanel, 22);
        auto g = std::make_unique<GlyphBlockLayer>();
        // Pointers are taken before the moves below leave the unique_ptrs empty.
        map = m.get();
        icon = i.get();
        view = v.get();
        glyphs = g.get();
        GameClient& game = host.game(window);
        game.addLayer(std::move(m));
        game.addLayer(std::move(v));
        game.addLayer(std::move(i));
        game.addLayer(std::move(g));
        // Lets the game draw the layers before any test reads them.
        platform.advance(50);
    }
};

TEST_F(RecognitionLayersTest, TheProgramReadsWhatTheGameShows) {
    view->setLine(12, 1, std::string(texts::kMessageChars[4]) + texts::kMessageChars[5]);
    view->setLine(139, 4, texts::kMessageChars[8]);
    std::string glyph(169, '0');
    // Set cells at the first, a middle and the last of the 169 positions, so the whole glyph is
    // compared.
    glyph[0] = glyph[50] = glyph[168] = '1';
    glyphs->add(Point{200, 260}, glyph, kGlyphYellow);
    platform.advance(50);

    EXPECT_EQ(detectStartMap(platform, dc), 9);
    int x = 0;
    int y = 0;
    // 1 means the coordinates were read; when they are hidden the result is 0, as the next test
    // shows.
    ASSERT_EQ(readMapCoordinates(platform, dc, &x, &y), 1);
    EXPECT_EQ((Point{x, y}), (Point{123, 45}));

    FishingWorker worker{WorkerContext{platform, state, masks, programPanel}};
    worker.gameDc = dc;
    ASSERT_TRUE(findFishingPanel(platform, dc, worker.viewTop, worker.panelTop));
    EXPECT_EQ(worker.panelTop, 32);
    worker.columnX = 12;
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(1, 1), masks.of(MessageChar::Fish)));
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(2, 1), masks.of(MessageChar::Rod)));
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(1, 4), masks.blank));
    worker.columnX = 139;
    EXPECT_TRUE(cellMasksEqual(worker.captureLineCellMask(1, 4), masks.of(MessageChar::Meet)));
    EXPECT_EQ(worker.readYellowGlyph(200, 260), glyph);
}

TEST_F(RecognitionLayersTest, ChangesShowFromTheNextFrame) {
    map->setMap(5, 2);
    map->setPosition(Point{7, 300});
    // Removing the icon makes findFishingPanel fail in this same frame's read.
    icon->place(std::nullopt);
    view->setLine(12, 2, texts::kMessageChars[0]);
    platform.advance(50);
    EXPECT_EQ(detectStartMap(platform, dc), 5);
    int x = 0;
    int y = 0;
    ASSERT_EQ(readMapCoordinates(platform, dc, &x, &y), 1);
    EXPECT_EQ((Point{x, y}), (Point{7, 300}));
    std::int32_t viewTop = 0;
    std::int32_t panelTop = -1;
    EXPECT_FALSE(findFishingPanel(platform, dc, viewTop, panelTop));
    EXPECT_TRUE(cellMasksEqual(readCellMask(platform, dc, 12, 22, 1, 2), masks.of(MessageChar::Le)));

    map->showCoordinates(false);
    // Hiding the coordinates and clearing the lines, then one more advance, must leave no trace of
    // the earlier frame.
    view->clearLines();
    platform.advance(50);
    x = y = -1;
    EXPECT_EQ(readMapCoordinates(platform, dc, &x, &y), 0);
    EXPECT_TRUE(cellMasksEqual(readCellMask(platform, dc, 12, 22, 1, 2), masks.blank));
}

}  // namespace
}  // namespace fr::sim
