// The game's sudden visitors while a team fishes: the message line that
// announces one, its option dialog, and for a buyer the name of the fish it
// asks for in coloured characters and the selling panel that option 2 opens.
// Kept in one place so the tests expect exactly what the simulator does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/game_client.h"
#include "sim/world_layers.h"

namespace fr::sim {

// In the order of sim_texts::kVisitorLines.
enum class Visitor { Sea, Bear, RichServant, MinisterServant, PalaceSteward };

// The characters of the fish's names that a buyer's dialog writes in colour.
enum class NameGlyph { River, Ni, Shrimp, Crab, Cao, Ji, Sha, Dui, Xiao, Da, Mao };

// 13 x 13 pixels, top row first, "1" for a pixel in the dialog's colour.
const std::string& nameGlyph(NameGlyph g);

// The glyphs that name fish k (1 to 10) in a dialog: one, or 河 and a second.
std::vector<NameGlyph> fishNameGlyphs(int fish);

// How the game writes a buyer's request and how it takes the fish.
struct BuyerLook {
    ColorRef colour;
    Point firstGlyph;
    Point secondGlyph;  // where the glyph after 河 stands
    int itemClicks;     // clicks on the item that the sale control needs
};
const BuyerLook& buyerLook(Visitor buyer);

// The selling panel's pictures: index k - 1 holds fish k's item.
std::vector<std::vector<std::uint8_t>> fishItemPictures();

struct VisitLayers {
    FishingViewLayer* view = nullptr;
    OptionDialogLayer* dialog = nullptr;
    GlyphBlockLayer* glyphs = nullptr;
    SellingPanelLayer* panel = nullptr;  // closed until a buyer opens it
};

// Stacks the visitors' layers on the client, above what it has: the dialog,
// its coloured text and the selling panel (closed, at its anchor) holding the
// items (picture indices, fish k as k - 1). The view is left to the caller.
VisitLayers addVisitorLayers(GameClient& game, std::vector<int> items);

// Stacks the visit's layers on the client: the fishing view, the dialog, its
// coloured text and the selling panel (closed, at its anchor) holding the
// items (picture indices, fish k as k - 1).
VisitLayers addVisitLayers(GameClient& game, DrawPanel& textPanel, int viewTop, std::vector<int> items);

struct BuyerVisit {
    Visitor buyer = Visitor::Bear;
    int fish = 1;
    bool panelOpens = true;  // option 2 opens the selling panel
    int salesWanted = 1;     // the panel closes after this many sales
    // How long the game takes: from option 2's button going down to the
    // panel, and from the button of the last sale to the panel's closing.
    std::uint32_t panelAfterMs = 1000;
    std::uint32_t closesAfterMs = 300;
    // The buyer speaks once more this long after its panel has closed (its
    // dialog again, answered by any option); without it, it says nothing.
    std::optional<std::uint32_t> speaksAgainAfterMs = std::nullopt;
};

// A buyer comes: its line on (columnX, line), its dialog (option 1 declines,
// option 2 sells) and the fish's name at the buyer's places.
void startBuyerVisit(const VisitLayers& layers, int columnX, int line, const BuyerVisit& visit);

// The buyer's dialog and the fish's name alone, for a game that writes the
// visitor's line itself; chosen (if any) is told of the option taken, after
// the game's own reaction, with the dialog's lock held. The panel that option
// 2 opens counts as shown (SellingPanelLayer::shownOrOpening) from the click.
void openBuyerDialog(const VisitLayers& layers, const BuyerVisit& visit, std::function<void(int)> chosen = nullptr);

// The sea visitor comes: its line and a dialog without option markers but
// for the lone marker pixel, if any (a click within that marker's option box
// answers it); then the follow-up dialogs, in order.
void startSeaVisit(const VisitLayers& layers, int columnX, int line, std::optional<Point> marker,
                   std::vector<std::optional<Point>> followUpMarkers = {});

}  // namespace fr::sim
