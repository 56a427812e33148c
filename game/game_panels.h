// The game's own windows inside a client window: the lower panel, NPC option
// dialogs, the selling panel (dragged to its anchor, items sold, closed) and
// the game's message boxes. Each routine recognises the game's window by
// pixels or a picture, steers the game cursor and clicks or presses keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "game/bitmap_search.h"
#include "game/game_shared.h"
#include "game/screen_reading.h"
#include "platform/platform.h"

namespace fr {

// --- Where the game shows what, and in which colours -----------------------
inline constexpr std::array<int, 2> kLowerPanelColumns{328, 456};
inline constexpr std::array<SignaturePoint, 3> lowerPanelSignature(int x) {
    return {{{x, 418, 232, 248, 240}, {x, 419, 8, 4, 0}, {x, 420, 88, 104, 104}}};
}

inline constexpr ColourTriple kDialogMark{72, 36, 8};
inline constexpr std::array<int, 2> kDialogMarkLefts{80, 300};
inline constexpr int kDialogMarkRow = 241;
inline constexpr ColourTriple kOptionMarker{0, 0, 248};
inline constexpr Rect kOptionMarkerArea{71, 284, 83, 380};
inline constexpr Point kNoOptionClick{300, 313};
inline constexpr int kOptionX = 84;
inline constexpr int kOptionPitch = 16;

inline constexpr int kPanelTitlePixels = 137;
inline constexpr Point kPanelAnchor{251, 117};
inline constexpr int kPanelReach = 50;
inline constexpr Point kPanelClosePoint{555, 117};
inline constexpr int kSaleRows = 4;
// Row k of the anchored selling panel is searched in this rectangle moved down by 51 k.
inline constexpr Rect kSaleRow0{304, 133, 559, 182};
inline constexpr int kSaleRowPitch = 51;
inline constexpr Point kSaleControlLow{188, 343};
inline constexpr Point kSaleControlHigh{188, 325};
// Both pixels show this colour when the first sale control stands low.
inline constexpr std::array<Point, 2> kSaleControlTest{{{84, 373}, {88, 373}}};
inline constexpr ColourTriple kSaleControlTestColour{240, 248, 240};
inline constexpr Point kSaleConfirm{250, 357};

inline constexpr int kMessageBorderPixels = 309;
inline constexpr ColourTriple kMessageBorderColour{248, 252, 248};
inline constexpr int kMessageBoxPlaces = 9;
// The border's left end at place i (0 to 8).
inline constexpr Point messageBoxPlace(int i) {
    return Point{324 - 20 * i, 341 - 20 * i};
}

// The selling panel's title strip, 137 pixels (embedded data).
PixelRun panelTitlePattern();

// Fish k's item in the selling panel (k = 1 to 10), searched with tolerance 3;
// empty for any other k (embedded data).
BmpTemplate fishItemPicture(int fish);

// --- Routines ------------------------------------------------------------

bool isLowerPanelShown(Platform& p, DeviceContext dc);

// Presses Alt+C into the game window until the lower panel is gone. maxPresses
// 0 repeats without limit (worker threads; a stop ends it); otherwise gives
// false once that many presses have not closed it (the user-interface thread
// must not hang on a window that never reacts). Returns true at once, taking
// no lock, when the panel does not show.
bool closePanel(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, int maxPresses = 0);

// How many presses the user-interface thread spends before it gives up on a
// window: each press waits up to a second for the panel, and the stop hotkey
// is not handled meanwhile.
inline constexpr int kClosePanelPressesOnUiThread = 5;

bool isOptionDialogShown(Platform& p, DeviceContext dc);

// Clicks option n (1 = the lowest) until the dialog closes; 1, or 0 when the
// dialog had no option marker and was closed by the click at (300, 313).
int chooseDialogOption(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, int n);

// 1 with the title strip at the anchor (dragged there when found elsewhere
// within reach), 0 when the strip is not found within reach.
int dragPanelToAnchor(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc);

// Sells, row by row, every item of the anchored selling panel that matches the picture.
void sellMatchingItems(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, BmpTemplate picture);

// Clicks away the game's message boxes; 1 when at least one was found.
int dismissMessageBoxes(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc);

// Clicks the selling panel's close point until the panel is gone.
void closeAnchoredPanel(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc);

}  // namespace fr
