// Pictures of text that the program draws itself, to compare with the game's
// own text pixel for pixel.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/draw_panel.h"

namespace fr {

// Draws the text on the panel (sized to the text's extent, cleared first) and
// gives width x height bytes, 1 where the pixel has exactly the text colour:
// bottom row first, each row left to right, no padding. With applyFont false
// the panel's current font is used and font is ignored. The panel keeps the
// text's size and drawing afterwards.
std::vector<std::uint8_t> renderCharMask(DrawPanel& panel, std::string_view text, const PanelFont& font,
                                         bool applyFont);

}  // namespace fr
