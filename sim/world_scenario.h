// What gamesim.exe's "world" scenario shows in each game window, kept in one
// place so the end-to-end test expects exactly what the simulator does: the
// lower panel, a stack of message boxes, an NPC option dialog, a displaced
// selling panel with items, and the map overlay with the walking character.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/game_client.h"

namespace fr::sim {

struct WorldScene {
    int map;               // the game's map number
    Point start;           // the character's map coordinates
    Point target;          // where the test walks it
    Point firstOverlayAt;  // the strip's first pixel at the first opening
    int dialogOptions;
    int dialogLowestMarkerY;
    Point panelAt;           // the selling panel's title strip
    std::vector<int> items;  // picture kinds, cell by cell
    int messageBoxes;        // boxes at places 0 .. n-1
};

// The scene of the game window with that index (0, 1, 0, 1, ...).
const WorldScene& worldScene(int index);

// The picture of an item kind (a 10 x 10 BMP file); every kind shares its
// top-left pixel, so only the whole picture tells them apart.
std::vector<std::uint8_t> worldItemPicture(int kind);

// Stacks the scene's layers on the client; every layer's events go to sink.
void addWorldLayers(GameClient& game, const WorldScene& scene, std::function<void(const std::string&)> sink);

}  // namespace fr::sim
