#include "sim/team_world.h"

#include <memory>
#include <utility>

#include "sim/game_look.h"

namespace fr::sim {

namespace {

constexpr int kColumnPitch = 127;
constexpr int kFirstColumnX = 12;
// The fishing panel's icon, right of the panel's buttons.
constexpr int kIconX = 570;
constexpr int kIconBelowPanelTop = 8;
constexpr int kMapAlternative = 1;

// A layer of the team's fishing screens: drawn and given input only while
// the team fishes in this window, but stepped always, so the fishing game
// goes on behind a closed view (a round cut off by a regroup runs out there).
class WhileFishing : public Layer {
public:
    WhileFishing(std::unique_ptr<Layer> inner, const TeamLayer& team) : inner_(std::move(inner)), team_(team) {}

    void draw(Canvas& canvas, const ClientState& state) const override {
        if (team_.fishingShown()) inner_->draw(canvas, state);
    }
    bool mouse(ClientState& state, const MouseInput& input) override {
        return team_.fishingShown() && inner_->mouse(state, input);
    }
    bool key(ClientState& state, const KeyInput& input) override {
        return team_.fishingShown() && inner_->key(state, input);
    }
    bool step(ClientState& state) override {
        const bool changed = inner_->step(state);
        const bool shown = team_.fishingShown();
        const bool flipped = shown != shown_;
        shown_ = shown;  // touched only by step, on the client's frames
        return changed || flipped;
    }

private:
    std::unique_ptr<Layer> inner_;
    const TeamLayer& team_;
    bool shown_ = false;
};

// The ground the team stands on: on map 9 its pale pixel at the top edge.
class FishingGroundLayer : public Layer {
public:
    explicit FishingGroundLayer(int map) : map_(map) {}
    void draw(Canvas& canvas, const ClientState&) const override {
        if (map_ == 9) canvas.set(look::kMapNinePalePoint.x, look::kMapNinePalePoint.y, look::kMapNinePale);
    }

private:
    int map_;
};

}  // namespace

Point fishingSpotStart(int map) {
    return map == 5 ? Point{64, 87} : Point{210, 65};
}

TeamWindow addTeamWindowLayers(GameClient& game, TeamModel& team, const TeamWindowOptions& o) {
    TeamWindow w;
    const Point start = fishingSpotStart(o.map);
    auto map = std::make_unique<MapLayer>(o.map, kMapAlternative, CoordinateStyle::A, start);
    auto walker = std::make_unique<WalkingLayer>(*map, start);
    auto overlay = std::make_unique<MapOverlayLayer>(o.map, walker.get());
    auto dialogs = std::make_unique<OptionDialogLayer>();
    auto npc = std::make_unique<RouteNpcLayer>(o.map, *walker, *dialogs);
    npc->setPair(o.routePair);
    auto boxes = std::make_unique<MessageBoxLayer>();
    // The team's notices answer the item's uses, not the bag itself.
    auto bag = std::make_unique<ItemBagLayer>(nullptr);
    bag->setItem(o.bagRow, 1);
    auto icon = std::make_unique<FishingPanelIconLayer>(Point{kIconX, o.panelTop + kIconBelowPanelTop});
    auto panel = std::make_unique<FishingPanelLayer>(o.panelTop);
    auto view = std::make_unique<TeamViewLayer>(*o.panel, o.viewTop, o.names, o.column);
    auto fishing = std::make_unique<FishingGameLayer>(*o.panel, o.viewTop, kFirstColumnX + kColumnPitch * o.column,
                                                      *panel, *view, o.seed);
    fishing->setMap(o.map);
    fishing->writeWelcome(4);  // the message area is full before fishing starts

    TeamModel::WindowParts parts;
    parts.dialogs = dialogs.get();
    parts.bag = bag.get();
    parts.bagRow = o.bagRow;
    parts.boxes = boxes.get();
    parts.game = fishing.get();
    parts.panel = panel.get();
    parts.routePair = o.routePair;
    parts.viewTop = o.viewTop;
    std::unique_ptr<TeamLayer> teamLayer = team.addWindow(parts);
    const int index = teamLayer->index();
    WalkingLayer* character = walker.get();
    bag->setOnUse([&team, index, character] { return team.itemUsed(index, character->position()); });
    dialogs->setOnRouteAnswered([&team, index] { team.routeDialogAnswered(index); });

    const auto sink = [&](const char* layer) -> std::function<void(const std::string&)> {
        if (!o.sink) return nullptr;
        return [sink = o.sink, prefix = o.label + " " + layer + ": "](const std::string& e) { sink(prefix + e); };
    };
    walker->setEventSink(sink("walk"));
    overlay->setEventSink(sink("overlay"));
    dialogs->setEventSink(sink("dialog"));
    npc->setEventSink(sink("npc"));
    boxes->setEventSink(sink("boxes"));
    bag->setEventSink(sink("bag"));
    panel->setEventSink(sink("panel"));
    view->setEventSink(sink("view"));
    fishing->setEventSink(sink("game"));
    teamLayer->setEventSink(sink("team"));

    w = TeamWindow{map.get(),   walker.get(), overlay.get(), npc.get(),  dialogs.get(), bag.get(),
                   boxes.get(), icon.get(),   panel.get(),   view.get(), fishing.get(), teamLayer.get()};
    const TeamLayer& gate = *teamLayer;
    game.addLayer(std::make_unique<FishingGroundLayer>(o.map));
    game.addLayer(std::move(map));
    game.addLayer(std::move(walker));
    game.addLayer(std::move(npc));
    game.addLayer(std::make_unique<WhileFishing>(std::move(view), gate));
    game.addLayer(std::make_unique<WhileFishing>(std::move(icon), gate));
    game.addLayer(std::make_unique<WhileFishing>(std::move(panel), gate));
    game.addLayer(std::make_unique<WhileFishing>(std::move(fishing), gate));
    // Above the fishing screens: the bag, the NPC's dialog over the open bag
    // (a member answers it with its bag still open), the notices, the
    // overlay, and the team's layer, whose menu takes its clicks first.
    game.addLayer(std::move(bag));
    game.addLayer(std::move(dialogs));
    game.addLayer(std::move(boxes));
    game.addLayer(std::move(overlay));
    game.addLayer(std::move(teamLayer));
    return w;
}

}  // namespace fr::sim
