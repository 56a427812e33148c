// The game's map overlay (the map window opened over the scene) and walking:
// opening it at its standard place so that a fixed client point always means
// the same place on the map, closing it, waiting for the character to stop,
// and aiming the cursor one walking step towards a map point.
#pragma once

#include <array>
#include <cstdint>

#include "game/game_shared.h"
#include "game/maps.h"
#include "game/screen_reading.h"
#include "platform/platform.h"

namespace fr {

// How the overlay is opened: the main window's input-method item.
enum InputMethod : std::int32_t {
    kInputRandom = 0,    // mouse or keyboard, drawn once per opening call
    kInputMouse = 1,     // a click on the game's map button
    kInputKeyboard = 2,  // Tab
};

inline constexpr int kOverlayStripPixels = 11;

struct MapOverlayEntry {
    MapId map;
    Point anchor;  // where the strip begins when the overlay stands at its standard place
    std::array<std::uint8_t, kOverlayStripPixels * 3> strip;
    std::array<SignaturePoint, 3> shown1;
    std::array<SignaturePoint, 3> shown2;
};

// The entry of a map, or nullptr for a map whose overlay is not used.
const MapOverlayEntry* mapOverlayEntry(MapId map);

inline constexpr Point kMapButton{107, 59};
inline constexpr Point kCharacterPoint{320, 240};
inline constexpr int kPixelsPerMapUnit = 20;

// 1 when either shown signature of the map matches, else 0 (also for a map without an entry).
int isMapOverlayShown(Platform& p, DeviceContext dc, MapId map);

// Returns with the overlay's strip at its anchor, or at once (sending nothing)
// when the overlay already counts as shown. Repeats openings and drags without
// limit; a stop ends it.
void openMapOverlay(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, MapId map,
                    std::int32_t inputMethod);

// Returns once the overlay no longer counts as shown; always by Tab.
void closeMapOverlay(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, MapId map);

// Returns when three coordinate readings 500 ms apart agree, or as soon as a
// reading after the first fails.
void waitUntilStopped(Platform& p, DeviceContext dc);

// The scene point one walking step from the current towards the target map
// point, plus the screen offset.
Point walkingStepPoint(int currentX, int currentY, int targetX, int targetY, int offsetX = 0, int offsetY = 0);

// Steers the game cursor onto walkingStepPoint; does not click. False when
// the steering failed: the caller's walking click must not follow.
bool stepTowardsMapPoint(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, int currentX,
                         int currentY, int targetX, int targetY, int offsetX = 0, int offsetY = 0);

}  // namespace fr
