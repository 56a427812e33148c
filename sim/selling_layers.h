// The selling map 长安城 as a character that comes to sell its fish sees it:
// the fish buyer standing near the selling spot, drawn where the character's
// coordinates put it; its option dialog, whose markers light only while the
// cursor rests on its text and whose fifth option (from the lowest) opens the
// buyer's window; that window's opener, which opens the selling panel (away
// from the panel's usual place) with the character's goods; and the window's
// close point. The game takes its time to show each of them. Every step is
// logged.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/game_client.h"
#include "sim/recognition_layers.h"
#include "sim/world_layers.h"

namespace fr::sim {

// The fish buyer. It stands on a fixed map point and is drawn 20 pixels per
// map unit from the character, who stands at (320, 240); a click on its
// narrow figure opens its dialog dialogAfterMs later, unless it is told never
// to. Alt+H and F9, which the game takes for its display of other characters,
// are logged.
class FishBuyerLayer : public WorldLayer {
public:
    FishBuyerLayer(WalkingLayer& walker, OptionDialogLayer& dialogs, std::uint32_t dialogAfterMs);
    void setDialogOpens(bool opens);
    // The figure's rectangle (right and bottom exclusive) with the character at map point at.
    static Rect figureAt(Point at);
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool key(ClientState& state, const KeyInput& input) override;
    bool step(ClientState& state) override;

private:
    WalkingLayer& walker_;
    OptionDialogLayer& dialogs_;
    std::uint32_t dialogAfterMs_;
    bool dialogOpens_ = true;
    bool altDown_ = false;
    mutable Point drawnAt_{-1, -1};
};

// The buyer's window: its dark title bar, the opener of the selling panel and
// its close point. The opener opens the panel at the place given,
// panelAfterMs after the click; the opener clicked again meanwhile changes
// nothing.
class BuyerWindowLayer : public WorldLayer {
public:
    BuyerWindowLayer(SellingPanelLayer& panel, Point panelOpensAt, std::uint32_t panelAfterMs);
    // The window shows from fake time `at` on.
    void openAt(std::uint32_t at);
    bool shown() const;
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool step(ClientState& state) override;

private:
    SellingPanelLayer& panel_;
    Point panelOpensAt_;
    std::uint32_t panelAfterMs_;
    bool shown_ = false;
    std::optional<std::uint32_t> showAt_;
};

// The selling panel's pictures: 0 to 9 are fish 1 to 10, from kOtherGoods on
// goods that are no fish.
inline constexpr int kOtherGoods = 10;
std::vector<std::vector<std::uint8_t>> sellingPictures();

struct SellingScene {
    Point start{430, 150};    // the character's map coordinates
    bool dialogOpens = true;  // false: a click on the buyer opens nothing
    Point panelOpensAt{231, 97};
    std::vector<int> items;  // the panel's cells, by picture
    // How long the game takes, from the button going down: from the click on
    // the buyer to its dialog, from its fifth option to its window, from the
    // opener to the selling panel.
    std::uint32_t dialogAfterMs = 1200;
    std::uint32_t windowAfterMs = 600;
    std::uint32_t panelAfterMs = 500;
};

struct SellingLayers {
    MapLayer* display = nullptr;
    WalkingLayer* walker = nullptr;
    MapOverlayLayer* overlay = nullptr;
    FishBuyerLayer* buyer = nullptr;
    BuyerWindowLayer* window = nullptr;
    SellingPanelLayer* panel = nullptr;  // closed until the opener opens it
    OptionDialogLayer* dialog = nullptr;
};

// Stacks the selling map's layers on the client.
SellingLayers addSellingLayers(GameClient& game, const SellingScene& scene);

}  // namespace fr::sim
