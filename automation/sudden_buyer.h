// The visitors the game sends while a team fishes: which one came, told by
// the third character of its message line, and what a buyer asks for, told by
// the coloured characters of its dialog.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "automation/message_lines.h"
#include "platform/platform.h"

namespace fr {

enum class GlyphColour { Yellow, Green };

// A buyer: where its dialog shows the fish's name, and what selling to it takes.
struct BuyerVisitor {
    MessageChar announcedBy;  // cell (3, line) of the message line
    GlyphColour colour;
    Point firstGlyph;
    Point secondGlyph;       // read only after the 河 glyph
    std::int32_t buyerBase;  // its first byte in fishSelection, less one
    int itemClicks;          // clicks on the item before the sale control
};

inline constexpr std::array<BuyerVisitor, 4> kBuyers{{
    {MessageChar::Big, GlyphColour::Yellow, {239, 252}, {253, 252}, 0, 1},
    // Its first glyph ends a line of the dialog's text; the second starts the next one.
    {MessageChar::Wealth, GlyphColour::Green, {505, 268}, {71, 284}, 10, 10},
    {MessageChar::Xiang, GlyphColour::Green, {309, 300}, {323, 300}, 20, 5},
    {MessageChar::Palace, GlyphColour::Green, {421, 284}, {435, 284}, 30, 5},
}};

// The 海 visitor is no buyer: its dialog is worked through by a red marker
// pixel at one of three places, each with its own box to click.
struct SeaOption {
    Point marker;
    Point centre;
    int halfWidth;
    int halfHeight;
};
inline constexpr std::array<SeaOption, 3> kSeaOptions{{
    {{73, 320}, {119, 326}, 43, 4},
    {{74, 276}, {112, 278}, 35, 4},
    {{77, 278}, {126, 278}, 50, 4},
}};
inline constexpr Point kSeaCloseMove{300, 300};

// The glyph that starts both 河虾 and 河蟹: never a key alone, the glyph after it is appended.
extern const std::string kRiverGlyph;

// Fish k (1 to 10) whose key equals the glyph text exactly; none for any other text.
std::optional<int> fishOfGlyph(const std::string& glyph);

// The item's place is searched in the sale rows; where the sale control stands
// is told by two pixels (see game_panels.h). Clicks on the item land within this box.
inline constexpr int kItemHalfWidth = 15;
inline constexpr int kItemHalfHeight = 5;
inline constexpr int kOpenPanelTries = 15;
inline constexpr int kAfterSalePolls = 30;

}  // namespace fr
