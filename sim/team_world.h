// One game window of a fishing team, with every layer fishing needs: the map
// with its name strip and coordinate display, the walking character and the
// map overlay, the route NPC and its dialog, the item bag with its item and the
// game's notices, the fishing panel with its icon, the team's view and the
// fishing game, and the team's own layer (its bar, notices and menu) from the
// team model. The fishing screens show only while the team fishes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/fishing_game.h"
#include "sim/fishing_layers.h"
#include "sim/game_client.h"
#include "sim/recognition_layers.h"
#include "sim/team_model.h"
#include "sim/world_layers.h"

namespace fr::sim {

struct TeamWindowOptions {
    int map = 9;                     // the fishing map, 9 or 5
    std::vector<std::string> names;  // the team's character names (GBK), leader first
    int column = 0;                  // this window's column in the team's view (0: the leader)
    DrawPanel* panel = nullptr;      // the game's font; used on the client's thread only
    int viewTop = 22;
    int panelTop = 22;
    int bagRow = 2;          // the bag's row that holds the item
    int routePair = 1;       // the pair of pixels the route NPC's dialog shows
    std::uint32_t seed = 1;  // the fishing game's draws
    // Each event of the window's layers, as "<label> <layer>: <event>".
    std::string label;
    std::function<void(const std::string&)> sink;
};

// What was stacked, for knobs and checks; the client owns every layer.
struct TeamWindow {
    MapLayer* map = nullptr;
    WalkingLayer* walker = nullptr;
    MapOverlayLayer* overlay = nullptr;
    RouteNpcLayer* npc = nullptr;
    OptionDialogLayer* dialogs = nullptr;
    ItemBagLayer* bag = nullptr;
    MessageBoxLayer* boxes = nullptr;
    FishingPanelIconLayer* icon = nullptr;
    FishingPanelLayer* panel = nullptr;
    TeamViewLayer* view = nullptr;
    FishingGameLayer* game = nullptr;
    TeamLayer* team = nullptr;
};

// The character's map point on the fishing spot of the map (9 or 5), where a
// team's window starts.
Point fishingSpotStart(int map);

// Stacks the window's layers on game and joins it to the team (the first
// window added is the leader's). options.panel must outlive game.
TeamWindow addTeamWindowLayers(GameClient& game, TeamModel& team, const TeamWindowOptions& options);

}  // namespace fr::sim
