// Where the game shows what, and in which colours: the simulator's own account
// of the game's screen, grouped by screen element. All positions are client
// pixels of the 640 x 480 client area. These are written from the game's side
// and never taken from the program, so a wrong number on either side shows up
// as a failing test instead of being mirrored.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "sim/canvas.h"

namespace fr::sim::look {

// One pixel of a screen element that has a fixed colour.
struct LookPixel {
    Point at;
    ColorRef colour;
};

// --- Keys the game reacts to (virtual-key codes) ----------------------------
inline constexpr int kVkTab = 0x09;  // opens and closes the map overlay
inline constexpr int kVkAlt = 0x12;  // VK_MENU
inline constexpr int kVkC = 0x43;    // Alt+C closes the lower panel
inline constexpr int kVkE = 0x45;    // Alt+E opens and closes the item bag

// --- Map-name strip, top left ---------------------------------------------
inline constexpr Point kMapNameStrip{36, 19};  // the strip's first pixel; 43 pixels to the right

// --- The fishing maps' scenery ---------------------------------------------
// Map 9's fishing ground shows a pale pixel at the top edge; map 5's does not.
inline constexpr Point kMapNinePalePoint{286, 2};
inline constexpr ColorRef kMapNinePale = bgr(240, 248, 240);

// --- Coordinate display below the mini-map -----------------------------------
struct CoordinateLayoutLook {
    int pitch;   // from one digit's reference point to the next
    int xStart;  // the X number's first digit
    int yStart;  // the Y number's first digit
};
inline constexpr int kCoordinateRow = 66;
inline constexpr CoordinateLayoutLook kCoordinatesA{8, 38, 79};
inline constexpr CoordinateLayoutLook kCoordinatesB{7, 36, 77};
// Light (every channel at least 200) while the display shows.
inline constexpr LookPixel kCoordinatesShown{{22, 74}, bgr(232, 236, 236)};
// Only layout A has this pixel in this colour.
inline constexpr LookPixel kLayoutAMark{{33, 74}, bgr(248, 252, 248)};

// --- Message area of the team's fishing view --------------------------------
// Lines 1 to 4, their top rows below the view's top; a line's text starts
// at its column's left edge, one 12-pixel cell per character.
inline constexpr std::array<int, 4> kMessageLineTops{355, 367, 379, 391};
inline constexpr int kMessageFontPoints = 9;  // the face is sim_texts::kMessageFont
inline constexpr int kMessageCellWidth = 12;
// A fish that got away: its line begins with a dot, one ink pixel this far
// from the first cell's top-left, and the text goes on from the second cell.
inline constexpr Point kEscapeDot{1, 9};

// --- Coloured text of NPC dialogs -------------------------------------------
inline constexpr int kGlyphBlockSize = 13;

// --- Map overlay ------------------------------------------------------------
inline constexpr Point kMapButton{107, 59};
inline constexpr int kMapButtonHalf = 3;  // it takes a click this far from its centre, edges included
inline constexpr int kOverlayStripPixels = 11;

struct OverlayLook {
    int map;
    Point anchor;  // the strip's first pixel when the overlay stands at its usual place
    std::array<ColorRef, kOverlayStripPixels> strip;
    // Two groups of pixels the overlay always shows (with the strip at the anchor).
    std::array<LookPixel, 3> marks1;
    std::array<LookPixel, 3> marks2;
    // What it covers, with the strip at the anchor.
    Rect extent;
    // Its map scale: the client point mapRef shows map point mapBase, and one
    // pixel is scaleNum / scaleDen map units (a larger y is higher up).
    Point mapRef;
    Point mapBase;
    int scaleNum;
    int scaleDen;
};

inline constexpr std::array<OverlayLook, 3> kOverlays{{
    {1,
     {46, 100},
     {bgr(176, 208, 216), bgr(16, 40, 24), bgr(16, 40, 24), bgr(16, 52, 24), bgr(16, 100, 48), bgr(32, 132, 56),
      bgr(24, 52, 32), bgr(32, 40, 32), bgr(16, 40, 24), bgr(0, 36, 8), bgr(16, 100, 48)},
     {{{{60, 120}, bgr(16, 48, 104)}, {{65, 120}, bgr(32, 96, 160)}, {{70, 120}, bgr(24, 52, 32)}}},
     {{{{60, 315}, bgr(104, 116, 112)}, {{65, 315}, bgr(136, 156, 168)}, {{70, 315}, bgr(120, 140, 144)}}},
     {30, 92, 520, 380},
     {490, 219},
     {447, 163},
     1,
     1},
    {5,
     {214, 100},
     {bgr(168, 204, 216), bgr(40, 116, 64), bgr(40, 84, 64), bgr(48, 132, 88), bgr(48, 132, 88), bgr(40, 84, 64),
      bgr(48, 84, 32), bgr(72, 96, 0), bgr(32, 68, 0), bgr(32, 76, 112), bgr(72, 168, 200)},
     {{{{225, 104}, bgr(80, 184, 208)}, {{233, 104}, bgr(104, 196, 216)}, {{221, 110}, bgr(16, 40, 0)}}},
     {{{{406, 114}, bgr(24, 104, 144)}, {{412, 117}, bgr(0, 16, 56)}, {{418, 123}, bgr(32, 84, 16)}}},
     {198, 92, 440, 400},
     {337, 236},
     {92, 108},
     3,
     4},
    {9,
     {114, 375},
     {bgr(112, 176, 176), bgr(168, 176, 0), bgr(168, 148, 0), bgr(168, 176, 0), bgr(184, 192, 0), bgr(184, 192, 0),
      bgr(168, 148, 0), bgr(144, 144, 0), bgr(168, 176, 0), bgr(168, 176, 0), bgr(168, 176, 0)},
     {{{{179, 103}, bgr(72, 172, 72)}, {{181, 107}, bgr(72, 136, 168)}, {{182, 109}, bgr(8, 72, 16)}}},
     {{{{515, 105}, bgr(40, 180, 64)}, {{509, 104}, bgr(24, 96, 24)}, {{513, 105}, bgr(240, 16, 0)}}},
     {98, 95, 524, 384},
     {461, 257},
     {189, 67},
     1,
     2},
}};

// The overlay of a map, or nullptr for a map whose overlay the simulator does not know.
inline constexpr const OverlayLook* overlayLook(int map) {
    for (const OverlayLook& o : kOverlays)
        if (o.map == map) return &o;
    return nullptr;
}

// --- Route NPCs of the fishing maps ----------------------------------------
// Drawn as short rows of pixels, one above the other, placed from where the
// character stands: 20 pixels per map unit from the NPC's reference point.
inline constexpr int kRouteNpcPixelsPerUnit = 20;
inline constexpr int kRouteNpcRowPitch = 10;
struct RouteNpcLook {
    int map;
    Point reference;                              // map coordinates
    Point firstRowLeft;                           // with the character on the reference point
    std::array<std::array<ColorRef, 6>, 7> rows;  // unused tails are 0
    std::array<int, 7> rowLengths;
};
inline constexpr std::array<RouteNpcLook, 2> kRouteNpcs{{
    {9,
     {182, 65},
     {390, 195},
     {{{bgr(8, 20, 24), bgr(104, 100, 72), bgr(104, 100, 72), bgr(104, 100, 72), bgr(104, 100, 72), bgr(104, 100, 72)},
       {bgr(16, 28, 32), bgr(16, 32, 32), bgr(16, 32, 32), bgr(8, 16, 16), bgr(8, 12, 16), 0},
       {bgr(32, 80, 72), bgr(32, 88, 88), bgr(32, 80, 72), bgr(24, 68, 64), bgr(24, 52, 56), 0},
       {bgr(24, 52, 56), bgr(24, 52, 48), bgr(24, 52, 48), bgr(16, 32, 32), bgr(16, 32, 32), bgr(8, 32, 40)},
       {bgr(112, 204, 240), bgr(96, 200, 240), bgr(96, 200, 240), bgr(88, 188, 240), bgr(88, 188, 240), 0},
       {bgr(72, 172, 240), bgr(72, 172, 240), bgr(72, 184, 240), bgr(72, 184, 240), bgr(72, 184, 240), 0},
       {bgr(40, 84, 112), bgr(40, 84, 112), bgr(40, 84, 112), bgr(40, 84, 112), 0, 0}}},
     {6, 5, 5, 6, 5, 5, 4}},
    {5,
     {92, 107},
     {360, 130},
     {{{bgr(40, 60, 72), bgr(40, 60, 80), bgr(48, 76, 88), bgr(48, 76, 88), bgr(40, 60, 72), 0},
       {bgr(104, 100, 72), bgr(104, 104, 88), bgr(96, 88, 64), bgr(80, 72, 48), 0, 0},
       {bgr(72, 168, 160), bgr(56, 148, 144), bgr(56, 148, 144), 0, 0, 0},
       {bgr(152, 236, 240), bgr(152, 236, 240), bgr(152, 236, 240), bgr(152, 236, 240), 0, 0},
       {bgr(240, 248, 184), bgr(240, 248, 184), bgr(240, 248, 184), bgr(240, 248, 184), bgr(240, 248, 184),
        bgr(240, 248, 184)},
       {},
       {}}},
     {5, 4, 3, 4, 6, 0, 0}},
}};
inline constexpr const RouteNpcLook* routeNpcLook(int map) {
    for (const RouteNpcLook& n : kRouteNpcs)
        if (n.map == map) return &n;
    return nullptr;
}
// The NPC's dialog shows one of two pairs of pixels above the dialog; its
// option is answered by a click into this box.
inline constexpr std::array<std::array<LookPixel, 2>, 2> kRouteDialogPairs{{
    {{{{90, 210}, bgr(120, 148, 128)}, {{90, 215}, bgr(56, 76, 96)}}},
    {{{{160, 210}, bgr(104, 124, 160)}, {{160, 215}, bgr(104, 112, 128)}}},
}};
inline constexpr Point kRouteAnswerCentre{133, 310};
inline constexpr int kRouteAnswerHalfWidth = 40;
inline constexpr int kRouteAnswerHalfHeight = 4;
inline constexpr int kVkF9 = 0x78;  // the game's own key the leader presses before the talk

// --- Lower panel ------------------------------------------------------------
// Its edge shows three pixels one above the other in each of these columns.
inline constexpr std::array<int, 2> kLowerPanelColumns{328, 456};
struct ColumnPixel {
    int y;
    ColorRef colour;
};
inline constexpr std::array<ColumnPixel, 3> kLowerPanelEdge{
    {{418, bgr(232, 248, 240)}, {419, bgr(8, 4, 0)}, {420, bgr(88, 104, 104)}}};

// --- The game's prompts -----------------------------------------------------
// A prompt shows two white marks at its left or its right place; a click
// within kPromptCloseHalf of its close point (edges included) closes it.
inline constexpr ColorRef kPromptMark = bgr(248, 252, 248);
inline constexpr std::array<std::array<Point, 2>, 2> kPromptMarks{{{{{2, 314}, {0, 317}}}, {{{320, 314}, {322, 317}}}}};
inline constexpr Point kPromptClose{23, 442};
inline constexpr int kPromptCloseHalf = 3;

// --- NPC option dialog ------------------------------------------------------
// Three dots 10 pixels apart on one row, from one of two left ends.
inline constexpr std::array<int, 2> kDialogMarkLefts{80, 300};
inline constexpr int kDialogMarkRow = 241;
inline constexpr int kDialogMarkSpacing = 10;
inline constexpr ColorRef kDialogMark = bgr(72, 36, 8);
// A red marker left of each option; options are this far apart, the lowest
// one first.
inline constexpr ColorRef kOptionMarker = bgr(0, 0, 248);
inline constexpr int kOptionPitch = 16;
// An option takes a click only within this box: around x 84 and the row 6
// pixels above its marker's lowest row, edges included. Between two options'
// boxes a click takes none.
inline constexpr int kOptionTextX = 84;
inline constexpr int kOptionAboveMarker = 6;
inline constexpr int kOptionHalfWidth = 11;
inline constexpr int kOptionHalfHeight = 4;

// --- The sea visitor's dialog -------------------------------------------------
// It shows one red pixel beside its one option, at one of three places; the
// option takes a click only within its own rectangle (edges included).
struct SeaOptionLook {
    Point marker;
    int left, top, right, bottom;
};
inline constexpr std::array<SeaOptionLook, 3> kSeaOptions{{
    {{73, 320}, 76, 322, 162, 330},
    {{74, 276}, 77, 274, 147, 282},
    {{77, 278}, 76, 274, 176, 282},
}};
inline constexpr const SeaOptionLook* seaOption(Point marker) {
    for (const SeaOptionLook& o : kSeaOptions)
        if (o.marker == marker) return &o;
    return nullptr;
}

// --- Selling panel (with its title strip at the usual place) ---------------
inline constexpr Point kPanelAnchor{251, 117};  // the title strip's first pixel
inline constexpr Point kPanelClosePoint{555, 117};
// Item row 0; row k lies kSaleRowPitch k lower.
inline constexpr Rect kSaleRow0{304, 133, 559, 182};
inline constexpr int kSaleRowPitch = 51;
// The first sale control stands low or high; when low, both test pixels show
// the test colour.
inline constexpr Point kSaleControlLow{188, 343};
inline constexpr Point kSaleControlHigh{188, 325};
inline constexpr std::array<Point, 2> kSaleControlTest{{{84, 373}, {88, 373}}};
inline constexpr ColorRef kSaleControlTestColour = bgr(240, 248, 240);
inline constexpr Point kSaleConfirm{250, 357};
// How far from its centre each control takes a click (edges included); an
// item takes one this far from its picture's top-left pixel.
inline constexpr int kPanelCloseHalf = 3;
inline constexpr Point kSaleControlHalf{20, 4};
inline constexpr Point kSaleConfirmHalf{15, 4};
inline constexpr Point kItemHalf{15, 5};

// --- The game's message boxes -----------------------------------------------
inline constexpr ColorRef kMessageBoxBorder = bgr(248, 252, 248);
// The top border's left end at place i (0 to 8): the newest box lowest.
inline constexpr Point messageBoxPlace(int i) {
    return Point{324 - 20 * i, 341 - 20 * i};
}

// --- Item bag ---------------------------------------------------------------
// Everything of the bag stands relative to its title strip's first pixel,
// which the game puts at kBagHome unless the player has moved the bag.
inline constexpr Point kBagHome{128, 16};
inline constexpr int kBagStripPixels = 73;
inline constexpr int kBagRowCount = 5;
inline constexpr int kBagRowPitch = 51;
inline constexpr int kBagRowHeight = 49;
// Row 1's top-left corner and the item's top-left pixel in its row.
inline constexpr Point kBagFirstRow{-101, 183};
inline constexpr Point kBagItemInRow{13, 20};
// Beside the item the game draws its name's first pixel and its count's mark.
inline constexpr LookPixel kBagItemName{{13, -17}, bgr(88, 184, 184)};
inline constexpr LookPixel kBagItemCount{{31, 0}, bgr(40, 60, 184)};
// The item takes a right click only with the cursor within 15 pixels either
// way (ends included) of the point 14 right of and 1 below its top-left pixel.
inline constexpr Point kBagItemClickCentre{14, 1};
inline constexpr Point kBagItemClickHalf{15, 15};

}  // namespace fr::sim::look
