#include "sim/recognition_scenario.h"

#include <array>
#include <memory>

#include "game/recognition_texts.h"
#include "sim/recognition_layers.h"

namespace fr::sim {

namespace {

const std::array<RecognitionScene, 3>& scenes() {
    static const std::array<RecognitionScene, 3> kScenes = {
        RecognitionScene{5, 1, CoordinateStyle::A, {123, 45}, Point{570, 40},
                         {{12, 1, {MessageChar::Fish, MessageChar::Rod}}, {139, 4, {MessageChar::Meet}}}},
        RecognitionScene{9, 2, CoordinateStyle::B, {7, 300}, Point{561, 120},
                         {{12, 2, {MessageChar::Still, MessageChar::Water}}, {520, 3, {MessageChar::Big}}}},
        RecognitionScene{1, 1, CoordinateStyle::A, {456, 78}, std::nullopt, {}},
    };
    return kScenes;
}

}  // namespace

const RecognitionScene& recognitionScene(int index) {
    const auto& all = scenes();
    return all[static_cast<std::size_t>(index) % all.size()];
}

void addRecognitionLayers(GameClient& game, DrawPanel& panel, const RecognitionScene& scene) {
    game.addLayer(std::make_unique<MapLayer>(scene.map, scene.alternative, scene.style, scene.coordinates));
    auto view = std::make_unique<FishingViewLayer>(panel, 22);
    for (const SceneLine& line : scene.lines) {
        std::string text;
        for (MessageChar c : line.chars) text += texts::kMessageChars[static_cast<int>(c)];
        view->setLine(line.columnX, line.line, text);
    }
    game.addLayer(std::move(view));
    game.addLayer(std::make_unique<FishingPanelIconLayer>(scene.panelIcon));
}

}  // namespace fr::sim
