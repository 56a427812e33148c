// What gamesim.exe's "panel" scenario shows: one team of game windows, each
// with the fishing panel (its icon, its right-hand buttons, the draggable part
// in or out of its place, open or closed, its strip in three windows drawn a
// value or two off per channel), the result dialog in one window,
// and the team's fishing view with every member's name; one window's view is
// covered, so its name cannot be found. Kept in one place so the end-to-end
// test expects exactly what the simulator does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/game_client.h"

namespace fr::sim {

inline constexpr int kPanelSceneCount = 4;

struct PanelScene {
    Point stripAt;   // the draggable part's strip
    int stripShade;  // each channel of the strip this far off its usual colour
    bool open;       // the draggable part shows
    int toggleA;     // 1 or 2
    int toggleB;     // 3 or 4
    int selector;    // 5, 6 or 7
    bool alternativeLeftMarker;
    bool resultDialog;
    bool viewCovered;
};

const PanelScene& panelScene(int index);

// The team's names (GBK), window by window: 2, 4, 6 and 14 bytes long.
const std::vector<std::string>& panelSceneNames();

// Stacks the scene's layers on the client of window index; their events go to
// sink. The names are written through textPanel in the game's face.
void addPanelLayers(GameClient& game, DrawPanel& textPanel, int index, std::function<void(const std::string&)> sink);

}  // namespace fr::sim
