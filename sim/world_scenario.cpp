/*
 * Builds the "world" scene of each game window and stacks its layers on a client. worldScene picks
 * one of two fixed scenes, worldItemPicture draws the item pictures for the selling panel, and
 * addWorldLayers builds the layers from a scene. The walker drives the coordinate display, and the
 * overlay sends the walker its targets. All layers then pass to the client.
 */
#include "sim/world_scenario.h"

#include <array>
#include <memory>

#include "sim/draw/bmp.h"
#include "sim/world_layers.h"

namespace fr::sim {

const WorldScene& worldScene(int index) {
    static const std::array<WorldScene, 2> kScenes = {
        WorldScene{5, {20, 5}, {40, 12}, {244, 110}, 3, 370, {281, 137}, {1, 0, 2, 0, 1, 1, 0}, 4},
        WorldScene{1, {10, 10}, {25, 40}, {46, 100}, 5, 360, {231, 97}, {0, 2, 2, 0}, 1},
    };
    // The index wraps around the two scenes, so window 2 gets scene 0 and window 3 gets scene 1.
    return kScenes[static_cast<std::size_t>(index) % kScenes.size()];
}

std::vector<std::uint8_t> worldItemPicture(int kind) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool corner = x == 0 && y == 0;
            // For kind 1 at x 2, y 3 this gives bytes 86, 165 and 130; the corner's fixed bytes
            // make every kind share that pixel.
            px.push_back(static_cast<std::uint8_t>(corner ? 200 : 20 + 60 * kind + 3 * x));
            px.push_back(static_cast<std::uint8_t>(corner ? 180 : 200 - 50 * kind + 5 * y));
            px.push_back(static_cast<std::uint8_t>(corner ? 40 : 90 + 40 * kind));
        }
    }
    return makeBmp(10, 10, px);
}

void addWorldLayers(GameClient& game, const WorldScene& scene, std::function<void(const std::string&)> sink) {
    auto display = std::make_unique<MapLayer>(scene.map, 1, CoordinateStyle::A, scene.start);
    auto walker = std::make_unique<WalkingLayer>(*display, scene.start);
    auto panel = std::make_unique<SellingPanelLayer>(
        scene.panelAt, true,
        std::vector<std::vector<std::uint8_t>>{worldItemPicture(0), worldItemPicture(1), worldItemPicture(2)});
    panel->setItems(scene.items);
    auto dialog = std::make_unique<OptionDialogLayer>();
    // The fields are options, lowestMarkerY, clicksIgnored (0) and markLeft (the mark at x 80).
    dialog->open({scene.dialogOptions, scene.dialogLowestMarkerY, 0, true});
    // The panel starts shown, and the first Alt+C chord does nothing.
    auto lower = std::make_unique<LowerPanelLayer>(true, 1);
    auto boxes = std::make_unique<MessageBoxLayer>();
    for (int i = 0; i < scene.messageBoxes; ++i) boxes->show(i);
    auto overlay = std::make_unique<MapOverlayLayer>(scene.map, walker.get());
    overlay->openAt(scene.firstOverlayAt);

    // The display is a MapLayer, not a WorldLayer, so it gets no sink.
    for (WorldLayer* l : std::initializer_list<WorldLayer*>{walker.get(), panel.get(), dialog.get(), lower.get(),
                                                            boxes.get(), overlay.get()})
        l->setEventSink(sink);
    // The walker's reference and the overlay's pointer stay valid after these moves, since moving
    // a unique_ptr leaves the layer where it is.
    game.addLayer(std::move(display));
    game.addLayer(std::move(walker));
    game.addLayer(std::move(panel));
    game.addLayer(std::move(dialog));
    game.addLayer(std::move(lower));
    game.addLayer(std::move(boxes));
    game.addLayer(std::move(overlay));
}

}  // namespace fr::sim
