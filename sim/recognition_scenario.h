// What gamesim.exe's "recognition" scenario shows in each game window, kept in
// one place so the end-to-end test expects exactly what the simulator draws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/draw/recognition_draw.h"
#include "sim/game_client.h"

namespace fr::sim {

struct SceneLine {
    int columnX;
    int line;
    std::vector<std::string> chars;  // GBK characters, written from the line's first cell
};

struct RecognitionScene {
    int map;  // the game's map number
    int alternative;
    CoordinateStyle style;
    Point coordinates;
    std::optional<Point> panelIcon;
    std::vector<SceneLine> lines;
};

// The scene of the game window with that index (0, 1, 2, ... cycling).
const RecognitionScene& recognitionScene(int index);

// Stacks the scene's layers on the client; the message text is drawn through
// panel, which must outlive the client and be used by its thread only.
void addRecognitionLayers(GameClient& game, DrawPanel& panel, const RecognitionScene& scene);

}  // namespace fr::sim
