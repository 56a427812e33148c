// The hidden drawing panel on which the program draws text to learn its
// pixels (the character masks). Win32: a memory DC with a 24-bit DIB section,
// no window, so no worker waits on the user-interface thread to draw. Fake: a
// small deterministic glyph table, which the simulator draws from too.
//
// Not thread-safe: one panel is shared by the whole program; workers hold
// drawPanelLock from before they draw until they have read the panel's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace fr {

// Face (GBK) and size in points; always plain (no bold, italic, underline).
struct PanelFont {
    std::string face;
    int points = 9;
};

// The game's text does not scale with the desktop, so a font's cell height is
// fixed at 96 dpi (9 points: 12 pixels), whatever the display's DPI.
inline int fontPixelHeight(int points) {
    return (points * 96 + 36) / 72;
}

// The panel's pixels as a 24-bit bitmap: colour triples (blue, green, red),
// rows from the bottom row up, each row padded to a multiple of 4 bytes.
struct PanelSnapshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

class DrawPanel {
public:
    virtual ~DrawPanel() = default;

    // Replaces the whole font (face, size, plain style).
    virtual void setFont(const PanelFont& font) = 0;
    // The box the text occupies when written at one point, in the panel's font.
    virtual Size measureText(std::string_view gbk) = 0;
    // A new size; the content is undefined until the next clear.
    virtual void resize(Size size) = 0;
    virtual Size size() const = 0;
    // Fills the panel with its background colour (never the text colour).
    virtual void clear() = 0;
    // Writes the text with its top-left corner at (x, y): glyph strokes in the
    // text colour, the background transparent.
    virtual void drawText(int x, int y, std::string_view gbk) = 0;
    virtual PanelSnapshot snapshot() = 0;
    // 0x00BBGGRR; black on the program's panel.
    virtual ColorRef textColour() const = 0;
};

}  // namespace fr
