/*
 * Builds the panel scenario's layers for one game window. A fixed table of four scenes picks the
 * fishing panel's look by window index. addPanelLayers then stacks a team view, the panel's icon
 * and the panel itself, and passes the panel's casts on to the view. Window indices above three
 * cycle back through the table.
 */
#include "sim/panel_scenario.h"

#include <array>
#include <memory>

#include "sim/fishing_layers.h"
#include "sim/recognition_layers.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

// The game lays its fishing panel's buttons out from this top; its icon
// stands 8 pixels lower.
constexpr int kPanelTop = 22;
// The team view shares the panel's top only by value; changing kPanelTop leaves the view where it
// is.
constexpr int kViewTop = 22;
constexpr Point kIconAt{570, kPanelTop + 8};

}  // namespace

const PanelScene& panelScene(int index) {
    // Fields follow PanelScene's order: strip point, shade, open, toggle A, toggle B, selector,
    // alternative marker, result dialog, covered view. So scene 0 alone shows the result dialog,
    // and scene 3 alone has its view covered and its strip unshaded.
    static const std::array<PanelScene, kPanelSceneCount> kScenes{{
        {{400, 183}, 1, true, 1, 3, 5, false, true, false},
        {{420, 190}, 2, true, 2, 4, 6, false, false, false},
        {{360, 150}, 2, false, 1, 4, 7, true, false, false},
        {{400, 183}, 0, true, 2, 3, 5, true, false, true},
    }};
    // Cycles through the table: index 5 gives scene 1, the same as index 1.
    return kScenes[static_cast<std::size_t>(index) % kScenes.size()];
}

const std::vector<std::string>& panelSceneNames() {
    static const std::vector<std::string> names(sim_texts::kPanelNames,
                                                sim_texts::kPanelNames + sim_texts::kPanelNameCount);
    return names;
}

void addPanelLayers(GameClient& game, DrawPanel& textPanel, int index, std::function<void(const std::string&)> sink) {
    const PanelScene& scene = panelScene(index);
    // The view gets its own window's index reduced the same way as in panelScene, so window 6
    // takes name 2 of the list.
    auto view = std::make_unique<TeamViewLayer>(textPanel, kViewTop, panelSceneNames(), index % kPanelSceneCount);
    view->cover(scene.viewCovered);
    view->setEventSink(sink);
    auto panel = std::make_unique<FishingPanelLayer>(kPanelTop);
    panel->placeStrip(scene.stripAt);
    panel->shadeStrip(scene.stripShade);
    panel->setOpen(scene.open);
    panel->setToggles(scene.toggleA, scene.toggleB);
    panel->setSelector(scene.selector);
    panel->useAlternativeLeftMarker(scene.alternativeLeftMarker);
    panel->showResultDialog(scene.resultDialog);
    panel->setEventSink(sink);
    TeamViewLayer* own = view.get();
    // The pointer is taken before the move below empties view. Each cast the panel reports reaches
    // the team view with its time.
    panel->setCastListener([own](std::uint32_t now) { own->cast(now); });
    // Layers stack bottom first, so the panel draws over the icon and the view and is offered
    // input before them.
    game.addLayer(std::move(view));
    game.addLayer(std::make_unique<FishingPanelIconLayer>(kIconAt));
    game.addLayer(std::move(panel));
}

}  // namespace fr::sim
