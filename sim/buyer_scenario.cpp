/*
 * Sets up and drives the simulated visits of NPC buyers and of the sea visitor inside a
 * GameClient. It adds a fishing-view layer, an option dialog, a glyph layer and a closed selling
 * panel; the client owns them, and VisitLayers keeps raw pointers to them. A buyer visit writes
 * the visitor's line in the view, draws the fish's name as glyphs in the buyer's colour and opens
 * a two-option dialog. Choosing option 2 can open the panel and, after a sale, one last dialog.
 * The sea visit opens dialogs that carry only markers, with follow-ups queued.
 */
#include "sim/buyer_scenario.h"

#include <array>
#include <memory>

#include "game/embedded_data.h"
#include "sim/draw/recognition_draw.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

// The lowest option (1) declines, the one above it (2) sells.
constexpr int kBuyerDialogOptions = 2;
// This value is given together with kBuyerDialogOptions to every buyer dialog opened here, so all
// buyer dialogs share one option layout.
constexpr int kBuyerLowestMarkerY = 362;
constexpr Point kPanelAnchor{251, 117};

// Eleven strings, each made of 13 rows of 13 '0'/'1' characters joined into 169 characters, built
// once on first use. Their order must match the NameGlyph values, because nameGlyph indexes the
// table by them.
const std::array<std::string, 11>& glyphs() {
    static const std::array<std::string, 11> g{
        // 河
        "1100111111111"
        "0010000000010"
        "0000000000010"
        "1000011110010"
        "0100010010010"
        "0100010010010"
        "0001010010010"
        "0010010010010"
        "1010011110010"
        "0100010000010"
        "0100000000010"
        "0100000010010"
        "0100000001100",
        // 泥
        "0100111111110"
        "0010100000010"
        "0000100000010"
        "1000100000010"
        "0100111111110"
        "0000100000000"
        "0001100100010"
        "0010100100100"
        "1100100101000"
        "0100100110000"
        "0100100100001"
        "0101000100001"
        "0110000011111",
        // 虾
        "0010000000000"
        "0010011111111"
        "0010000010000"
        "1111100010000"
        "1010100011000"
        "1010100010100"
        "1010100010010"
        "1111100010010"
        "1010000010000"
        "0010100010000"
        "0011110010000"
        "1110010010000"
        "0000000010000",
        // 蟹
        "0011110111110"
        "0100100010010"
        "1111110100110"
        "0101010101000"
        "0111110111110"
        "0101010101000"
        "0111111111111"
        "1001001001000"
        "1011111111100"
        "0010001000100"
        "0011111111100"
        "0000001000010"
        "1111111111111",
        // 草
        "0000100010000"
        "1111111111111"
        "0000100010000"
        "0011111111100"
        "0010000000100"
        "0011111111100"
        "0010000000100"
        "0011111111100"
        "0000001000000"
        "1111111111111"
        "0000001000000"
        "0000001000000"
        "0000001000000",
        // 鲫
        "0100000000000"
        "0111101110111"
        "1001001010101"
        "1111101110101"
        "1010101010101"
        "1010101010101"
        "1111101110101"
        "1010101000101"
        "1010101100101"
        "1111101010101"
        "0000001110111"
        "0011101010100"
        "1100000000100",
        // 沙
        "0100000010000"
        "0011000010000"
        "0001000010000"
        "1000001010100"
        "0100001010010"
        "0001010010001"
        "0010010010101"
        "0100100010100"
        "1100000011000"
        "0100000010000"
        "0100000100000"
        "0100001000000"
        "0100110000000",
        // 对
        "0000000000100"
        "0000000000100"
        "1111100000100"
        "0000101111111"
        "0000100000100"
        "1001000000100"
        "0101001100100"
        "0010000100100"
        "0101000000100"
        "0100100000100"
        "1000100000100"
        "1000000100100"
        "0000000011000",
        // 小
        "0000001000000"
        "0000001000000"
        "0000001000000"
        "0000001000000"
        "0001001001000"
        "0011001000110"
        "0100001000011"
        "1000001000001"
        "0000001000000"
        "0000001000000"
        "0000001000000"
        "0000101000000"
        "0000010000000",
        // 大
        "0000001000000"
        "0000001000000"
        "0000001000000"
        "0000001000000"
        "1111111111111"
        "0000001000000"
        "0000010100000"
        "0000010100000"
        "0000100010000"
        "0000100010000"
        "0001000001000"
        "0010000000111"
        "1100000000010",
        // 毛
        "0000000111100"
        "0111111000000"
        "0000010000000"
        "0000010000000"
        "0000011111000"
        "0111110000000"
        "0000010000000"
        "0000011111110"
        "1111110000000"
        "0000010000000"
        "0000010000001"
        "0000010000001"
        "0000001111111",
    };
    return g;
}

}  // namespace

// There is no range check, so g must be one of the eleven NameGlyph values.
const std::string& nameGlyph(NameGlyph g) {
    return glyphs()[static_cast<std::size_t>(g)];
}

// Fish numbers follow the order of the fish captions. Fish 2 and 3 have two-glyph names that share
// their first glyph, and any number outside 1 to 9 falls to the last glyph.
std::vector<NameGlyph> fishNameGlyphs(int fish) {
    switch (fish) {
        case 1:
            return {NameGlyph::Ni};
        case 2:
            return {NameGlyph::River, NameGlyph::Shrimp};
        case 3:
            return {NameGlyph::River, NameGlyph::Crab};
        case 4:
            return {NameGlyph::Cao};
        case 5:
            return {NameGlyph::Ji};
        case 6:
            return {NameGlyph::Sha};
        case 7:
            return {NameGlyph::Dui};
        case 8:
            return {NameGlyph::Xiao};
        case 9:
            return {NameGlyph::Da};
        default:
            return {NameGlyph::Mao};
    }
}

// The number in each row is given to the panel as its count of item clicks.
const BuyerLook& buyerLook(Visitor buyer) {
    static const std::array<BuyerLook, 4> looks{{
        {kGlyphYellow, {239, 252}, {253, 252}, 1},
        // The fish's name breaks over two lines of the dialog's text.
        {kGlyphGreen, {505, 268}, {71, 284}, 10},
        {kGlyphGreen, {309, 300}, {323, 300}, 5},
        {kGlyphGreen, {421, 284}, {435, 284}, 5},
    }};
    // Sea takes row 0, and any other visitor with enum value v takes row v - 1; for example, a
    // value of 3 selects the third row.
    const int i = buyer == Visitor::Sea ? 0 : static_cast<int>(buyer) - 1;
    return looks[static_cast<std::size_t>(i)];
}

// One picture for each fish kind, numbered 1 to kFishKinds, copied out of the embedded data so
// that the panel holds its own bytes.
std::vector<std::vector<std::uint8_t>> fishItemPictures() {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int k = 1; k <= embedded::kFishKinds; ++k) {
        const auto bmp = embedded::fishItemBmp(k);
        pictures.emplace_back(bmp.begin(), bmp.end());
    }
    return pictures;
}

VisitLayers addVisitorLayers(GameClient& game, std::vector<int> items) {
    auto dialog = std::make_unique<OptionDialogLayer>();
    auto glyphLayer = std::make_unique<GlyphBlockLayer>();
    auto panel = std::make_unique<SellingPanelLayer>(kPanelAnchor, true, fishItemPictures());
    panel->setItems(std::move(items));
    // The panel is filled and closed before it is handed over, so a visit starts with the panel
    // hidden until option 2 opens it.
    panel->close();
    // The pointers are taken before the moves, because each unique_ptr is empty afterwards; they
    // stay usable only while game keeps the layers. view stays null here.
    const VisitLayers layers{nullptr, dialog.get(), glyphLayer.get(), panel.get()};
    game.addLayer(std::move(dialog));
    game.addLayer(std::move(glyphLayer));
    game.addLayer(std::move(panel));
    return layers;
}

// The view layer is added first, and its pointer is filled in afterwards because addVisitorLayers
// leaves view null.
VisitLayers addVisitLayers(GameClient& game, DrawPanel& textPanel, int viewTop, std::vector<int> items) {
    auto view = std::make_unique<FishingViewLayer>(textPanel, viewTop);
    FishingViewLayer* const viewLayer = view.get();
    game.addLayer(std::move(view));
    VisitLayers layers = addVisitorLayers(game, std::move(items));
    layers.view = viewLayer;
    return layers;
}

// This needs layers from addVisitLayers, because view is null when they come from addVisitorLayers
// alone. visit.buyer indexes kVisitorLines by its enum value.
void startBuyerVisit(const VisitLayers& layers, int columnX, int line, const BuyerVisit& visit) {
    layers.view->setLine(columnX, line, sim_texts::kVisitorLines[static_cast<int>(visit.buyer)]);
    openBuyerDialog(layers, visit);
}

// The dialog's callback holds copies of layers and visit, so it still works after this function
// returns, as long as the layers live.
void openBuyerDialog(const VisitLayers& layers, const BuyerVisit& visit, std::function<void(int)> chosen) {
    const BuyerLook& look = buyerLook(visit.buyer);
    const std::vector<NameGlyph> name = fishNameGlyphs(visit.fish);
    // Any glyphs left by an earlier visit are removed before the name is drawn.
    layers.glyphs->clear();
    layers.glyphs->add(look.firstGlyph, nameGlyph(name[0]), look.colour);
    // Only two-glyph names use the second position; for example, fish 2 draws two glyphs and fish
    // 1 draws one.
    if (name.size() > 1) layers.glyphs->add(look.secondGlyph, nameGlyph(name[1]), look.colour);
    // The dialog's text goes with the dialog; option 2 brings the panel.
    layers.dialog->setOnChosen([layers, visit, clicks = look.itemClicks, chosen](int option, std::uint32_t now) {
        layers.glyphs->clear();
        // Option 1, or a visit whose panelOpens is false, only clears the glyphs and reports the
        // choice.
        if (option == 2 && visit.panelOpens) {
            // The panel opens panelAfterMs after the moment of the choice; for example, a choice
            // at 5000 with panelAfterMs 800 opens it at 5800.
            layers.panel->openForBuyer(clicks, visit.salesWanted, now + visit.panelAfterMs, visit.closesAfterMs);
            // Cleared first, so that a handler left by an earlier visit does not run for this
            // sale.
            layers.panel->setOnClosedAfterSale(nullptr);
            if (visit.speaksAgainAfterMs) {
                layers.panel->setOnClosedAfterSale([layers, after = *visit.speaksAgainAfterMs](std::uint32_t closed) {
                    // Its last words: any option closes them, and nothing follows.
                    layers.dialog->setOnChosen(nullptr);
                    // The dialog reopens at closed + after, and its callback is removed beforehand
                    // so that this last dialog does not open the panel again.
                    layers.dialog->openAt({kBuyerDialogOptions, kBuyerLowestMarkerY, 0, true}, closed + after);
                });
            }
        }
        // chosen runs last, after the panel is set up, and only when a callback was given.
        if (chosen) chosen(option);
    });
    layers.dialog->open({kBuyerDialogOptions, kBuyerLowestMarkerY, 0, true});
}

// The sea visit draws no glyphs and reacts to no option; it shows only its line and a chain of
// dialogs.
void startSeaVisit(const VisitLayers& layers, int columnX, int line, std::optional<Point> marker,
                   std::vector<std::optional<Point>> followUpMarkers) {
    layers.view->setLine(columnX, line, sim_texts::kVisitorLines[static_cast<int>(Visitor::Sea)]);
    layers.glyphs->clear();
    layers.dialog->setOnChosen(nullptr);
    // Follow-ups are queued before the first dialog opens, and each carries only its own optional
    // marker.
    for (const auto& m : followUpMarkers) layers.dialog->queueFollowUp({0, 0, 0, true, m});
    layers.dialog->open({0, 0, 0, true, marker});
}

}  // namespace fr::sim
