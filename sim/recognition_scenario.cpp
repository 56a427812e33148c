/*
 * Holds the three fixed scenes of the recognition scenario and stacks the matching layers on a
 * client. Window 0 shows map 5 with two message lines, and window 1 shows map 9 in the other
 * coordinate style. Window 2 shows map 1 with no panel icon and no lines, and indices cycle
 * through these three.
 */
#include "sim/recognition_scenario.h"

#include <array>
#include <memory>

#include "sim/recognition_layers.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

const std::array<RecognitionScene, 3>& scenes() {
    // Built once on first use; the function-local static keeps the table alive for the references
    // handed out.
    static const std::array<RecognitionScene, 3> kScenes = {
        RecognitionScene{5,
                         1,
                         CoordinateStyle::A,
                         {123, 45},
                         Point{570, 40},
                         {{12, 1, {sim_texts::kCharFish, sim_texts::kCharRod}}, {139, 4, {sim_texts::kCharMeet}}}},
        RecognitionScene{9,
                         2,
                         CoordinateStyle::B,
                         {7, 300},
                         Point{561, 120},
                         {{12, 2, {sim_texts::kCharStill, sim_texts::kCharWater}}, {520, 3, {sim_texts::kCharBig}}}},
        RecognitionScene{1, 1, CoordinateStyle::A, {456, 78}, std::nullopt, {}},
    };
    return kScenes;
}

}  // namespace

const RecognitionScene& recognitionScene(int index) {
    const auto& all = scenes();
    // Index 4 maps to scene 1, index 5 to scene 2.
    return all[static_cast<std::size_t>(index) % all.size()];
}

void addRecognitionLayers(GameClient& game, DrawPanel& panel, const RecognitionScene& scene) {
    game.addLayer(std::make_unique<MapLayer>(scene.map, scene.alternative, scene.style, scene.coordinates));
    // The view's top is 22, the same value as the panel scenario's view top.
    auto view = std::make_unique<FishingViewLayer>(panel, 22);
    for (const SceneLine& line : scene.lines) {
        std::string text;
        // The characters are joined into one GBK string, so fish and rod become one four-byte line
        // written from its first cell.
        for (const std::string& c : line.chars) text += c;
        view->setLine(line.columnX, line.line, text);
    }
    game.addLayer(std::move(view));
    // The icon layer goes on top; for scene 2 it holds no point and draws nothing.
    game.addLayer(std::make_unique<FishingPanelIconLayer>(scene.panelIcon));
}

}  // namespace fr::sim
