// The simulated game's drawing of what recognition reads: the map-name strip,
// the coordinate display, the fishing panel's icon, the team's fishing view
// with its message lines, and the coloured glyph blocks of NPC dialogs. Plain
// functions on a Canvas, so the native simulator and gamesim.exe draw alike.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/canvas.h"

namespace fr::sim {

// Map-name strip of a map (the game's map number) with signatures,
// alternative 1 or 2; false (nothing drawn) for a number without signatures.
bool drawMapStrip(Canvas& canvas, int map, int alternative);

enum class CoordinateStyle { A, B };

// Colours of the coordinate display.
inline constexpr ColorRef kCoordinateGround = bgr(56, 44, 36);
inline constexpr ColorRef kCoordinateLit = bgr(232, 244, 240);

// The pixels, relative to a digit's reference point, that are lit for a digit
// (0 to 9) of a layout: the fewest that lead the layout's decision tree to it.
std::vector<Point> digitLitPixels(CoordinateStyle style, int digit);

// The coordinate display showing (x, y) in the layout: its ground, the marker
// pixel that tells the layout, the pixel that tells it is shown, and the
// digits without leading zeros (0 shows as one digit). Numbers 0 to 999.
void drawCoordinates(Canvas& canvas, CoordinateStyle style, int x, int y);
// Digits as given (leading zeros, a fourth digit, or -1 for a digit position
// that shows nothing readable), for the edge cases of the reading.
void drawCoordinateDigits(Canvas& canvas, CoordinateStyle style, std::vector<int> xDigits, std::vector<int> yDigits);

// The fishing panel's icon with its top-left pixel at (x, y).
void drawFishingPanelIcon(Canvas& canvas, int x, int y);

inline constexpr std::array<int, 5> kViewColumns = {12, 139, 266, 393, 520};
inline constexpr ColorRef kMessageGround = bgr(168, 208, 224);
inline constexpr ColorRef kMessageInk = bgr(0, 0, 0);

// The team's fishing view: the message area of each of the five columns,
// empty, on the view whose top is viewTop.
void drawFishingView(Canvas& canvas, int viewTop);

// A message line written from the first cell of a column's line: the text as
// the panel draws it (the same face and size as the game's), its top row on
// the line's top row, its ink in the given colour.
void drawMessageLine(Canvas& canvas, DrawPanel& panel, int columnX, int viewTop, int line, std::string_view gbk,
                     ColorRef ink = kMessageInk);
// A message line that begins with the escape dot (the fish got away): the dot
// in the line's first cell, the text from its second cell on.
void drawDotMessageLine(Canvas& canvas, DrawPanel& panel, int columnX, int viewTop, int line, std::string_view gbk,
                        ColorRef ink = kMessageInk);

inline constexpr ColorRef kGlyphYellow = bgr(0, 252, 248);
inline constexpr ColorRef kGlyphGreen = bgr(0, 252, 0);
inline constexpr ColorRef kDialogGround = bgr(40, 32, 24);

// A 13 x 13 block of a dialog's coloured text: "1" of the GlyphString in the
// colour, "0" in the dialog's ground.
void drawGlyphBlock(Canvas& canvas, int x, int y, std::string_view glyph, ColorRef colour);

}  // namespace fr::sim
