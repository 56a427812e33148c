#include "sim/fishing_scenario.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>

#include "sim/draw/recognition_draw.h"
#include "sim/fishing_layers.h"
#include "sim/game_look.h"
#include "sim/recognition_layers.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

constexpr int kMaxTeam = 5;
constexpr int kSellingMap = 1;
// Where the characters stand on their maps when the scenario starts.
constexpr Point kFishingSpot{62, 48};
constexpr Point kSellingSpot{30, 30};
constexpr Point kIconAt{570, kFishingPanelTop + 8};
constexpr int kVisitorLine = 4;

std::string defaultName(int window) {
    return window < sim_texts::kDefaultNameCount ? std::string(sim_texts::kDefaultNames[window])
                                                 : "sim" + std::to_string(window + 1);
}

const char* visitorWord(Visitor v) {
    switch (v) {
        case Visitor::Sea:
            return "sea";
        case Visitor::Bear:
            return "bear";
        case Visitor::RichServant:
            return "rich";
        case Visitor::MinisterServant:
            return "minister";
        case Visitor::PalaceSteward:
            return "steward";
    }
    return "?";
}

std::optional<Visitor> buyerNamed(std::string_view word) {
    for (const Visitor v : {Visitor::Bear, Visitor::RichServant, Visitor::MinisterServant, Visitor::PalaceSteward})
        if (word == visitorWord(v)) return v;
    return std::nullopt;
}

std::optional<int> positiveNumber(std::string_view word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || value < 1) return std::nullopt;
    return value;
}

// What each verb is written with.
enum class Arg { Window, Team, Column, Visitor, Fish };
struct Grammar {
    const char* word;
    ControlVerb verb;
    std::vector<Arg> args;
};

const std::vector<Grammar>& grammar() {
    static const std::vector<Grammar> g{
        {"buyer", ControlVerb::Buyer, {Arg::Window, Arg::Visitor, Arg::Fish}},
        {"regroup", ControlVerb::Regroup, {Arg::Team}},
        {"quit", ControlVerb::Quit, {}},
        {"rewardbox", ControlVerb::RewardBox, {}},
        {"answer-rewardbox", ControlVerb::AnswerRewardBox, {}},
        {"flash", ControlVerb::Flash, {Arg::Window, Arg::Column}},
        {"leave", ControlVerb::Leave, {Arg::Team}},
    };
    return g;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) return out;
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
}

}  // namespace

std::optional<FishingStart> fishingStartNamed(std::string_view name) {
    if (name == "panel") return FishingStart::Panel;
    if (name == "marks") return FishingStart::Marks;
    if (name == "selling") return FishingStart::Selling;
    return std::nullopt;
}

std::vector<FishingSeat> fishingSeats(const FishingSceneSpec& spec) {
    if (spec.teams.empty() || spec.maps.empty()) return {};
    for (const int size : spec.teams)
        if (size < 1 || size > kMaxTeam) return {};
    for (const int map : spec.maps)
        if (map != 9 && map != 5) return {};
    std::vector<FishingSeat> seats;
    int window = 0;
    for (std::size_t t = 0; t < spec.teams.size(); ++t) {
        std::vector<std::string> names;
        for (int k = 0; k < spec.teams[t]; ++k) {
            const int w = window + k;
            names.push_back(static_cast<std::size_t>(w) < spec.names.size() ? spec.names[static_cast<std::size_t>(w)]
                                                                            : defaultName(w));
        }
        for (int k = 0; k < spec.teams[t]; ++k, ++window) {
            FishingSeat s;
            s.window = window;
            s.team = static_cast<int>(t);
            s.column = k;
            s.map = spec.start == FishingStart::Selling ? kSellingMap : spec.maps[t % spec.maps.size()];
            s.name = names[static_cast<std::size_t>(k)];
            s.teamNames = names;
            // Each window draws its own rounds, the same ones for the same seed.
            s.seed = spec.seed * 7919u + static_cast<std::uint32_t>(window) * 104729u + 17u;
            seats.push_back(std::move(s));
        }
    }
    return seats;
}

std::vector<int> fishingBagItems() {
    std::vector<int> items;
    for (int k = 0; k < 10; ++k) items.push_back(k);
    return items;
}

FishingWindow addFishingLayers(GameClient& game, DrawPanel& textPanel, const FishingSeat& seat, FishingStart start,
                               std::function<void(const std::string&)> sink) {
    FishingWindow w;
    w.seat = seat;
    game.addLayer(std::make_unique<MapLayer>(seat.map, 1, CoordinateStyle::A,
                                             start == FishingStart::Selling ? kSellingSpot : kFishingSpot));
    auto ground = std::make_unique<FishingViewLayer>(textPanel, kFishingViewTop);
    auto team = std::make_unique<TeamViewLayer>(textPanel, kFishingViewTop, seat.teamNames, seat.column);
    team->setEventSink(sink);
    w.team = team.get();
    game.addLayer(std::move(ground));
    game.addLayer(std::move(team));
    // The marks and the selling map come with the team's own layers; until
    // then those starts show the map and the team's view alone.
    if (start != FishingStart::Panel) return w;

    auto panel = std::make_unique<FishingPanelLayer>(kFishingPanelTop);
    auto fishing = std::make_unique<FishingGameLayer>(textPanel, kFishingViewTop, fishingColumnX(seat.column), *panel,
                                                      *w.team, seat.seed);
    fishing->setMap(seat.map);
    fishing->writeWelcome(4);
    panel->setEventSink(sink);
    fishing->setEventSink(sink);
    w.panel = panel.get();
    w.game = fishing.get();
    game.addLayer(std::make_unique<FishingPanelIconLayer>(kIconAt));
    game.addLayer(std::move(panel));
    auto dialog = std::make_unique<OptionDialogLayer>();
    auto glyphs = std::make_unique<GlyphBlockLayer>();
    auto selling = std::make_unique<SellingPanelLayer>(Point{251, 117}, true, fishItemPictures());
    selling->setItems(fishingBagItems());
    selling->close();
    dialog->setEventSink(sink);
    selling->setEventSink(sink);
    const VisitLayers visits{nullptr, dialog.get(), glyphs.get(), selling.get()};
    auto events = std::make_unique<FishingEventLayer>(textPanel, kFishingViewTop, fishingColumnX(seat.column), *w.game,
                                                      *w.team, visits);
    events->setEventSink(sink);
    w.events = events.get();
    // The visitor's line over the game's lines; both step on the client's
    // thread, so a visit never starts in the frame a cast starts a round.
    game.addLayer(std::move(fishing));
    game.addLayer(std::move(events));
    game.addLayer(std::move(dialog));
    game.addLayer(std::move(glyphs));
    game.addLayer(std::move(selling));
    return w;
}

// --- FishingEventLayer -------------------------------------------------------------

FishingEventLayer::FishingEventLayer(DrawPanel& panel, int viewTop, int columnX, FishingGameLayer& game,
                                     TeamViewLayer& team, VisitLayers layers)
    : panel_(panel),
      viewTop_(viewTop),
      columnX_(columnX),
      game_(game),
      team_(team),
      unusedView_(panel, viewTop),
      layers_(layers) {
    layers_.view = &unusedView_;
}

void FishingEventLayer::queueBuyer(BuyerVisit visit) {
    std::lock_guard<std::mutex> hold(mutex_);
    buyers_.push_back(visit);
    log(std::string("buyer ") + visitorWord(visit.buyer) + " fish " + std::to_string(visit.fish) + " queued");
}

void FishingEventLayer::queueRegroup() {
    std::lock_guard<std::mutex> hold(mutex_);
    ++regroups_;
    log("regroup queued");
}

bool FishingEventLayer::visitOn() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return current_.has_value();
}

bool FishingEventLayer::step(ClientState& state) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (current_) {
            // The visit is over once the dialog is answered and a panel it
            // opened has closed; an item fewer is a sale.
            if (!layers_.dialog->shown() && !layers_.panel->shown()) {
                const bool sold = layers_.panel->items().size() < itemsAtStart_;
                log(std::to_string(state.now) + " buyer " + visitorWord(current_->buyer) + " fish " +
                    std::to_string(current_->fish) + (sold ? " sold" : " declined"));
                current_.reset();
                team_.release();
                changed();
            }
        } else if (!game_.roundOn() && (regroups_ > 0 || !buyers_.empty())) {
            if (regroups_ > 0) {
                --regroups_;
                game_.callTeam();
            } else {
                current_ = buyers_.front();
                buyers_.erase(buyers_.begin());
                itemsAtStart_ = layers_.panel->items().size();
                team_.cast(state.now);
                startBuyerVisit(layers_, columnX_, kVisitorLine, *current_);
                log(std::to_string(state.now) + " buyer " + visitorWord(current_->buyer) + " fish " +
                    std::to_string(current_->fish) + " came");
                changed();
            }
        }
    }
    return WorldLayer::step(state);
}

void FishingEventLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!current_) return;
    // The visitor's line replaces line 4 of the own column.
    const int top = viewTop_ + look::kMessageLineTops[kVisitorLine - 1];
    canvas.fill(columnX_ - 2, top, columnX_ + 118, viewTop_ + 404, kMessageGround);
    drawMessageLine(canvas, panel_, columnX_, viewTop_, kVisitorLine,
                    sim_texts::kVisitorLines[static_cast<int>(current_->buyer)]);
}

// --- The control channel ---------------------------------------------------------

ControlParse parseControlLine(std::string_view line) {
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return {std::nullopt, "empty line"};
    for (const Grammar& g : grammar()) {
        if (w[0] != g.word) continue;
        if (w.size() != g.args.size() + 1) return {std::nullopt, "wrong number of arguments"};
        ControlCommand c;
        c.verb = g.verb;
        for (std::size_t i = 0; i < g.args.size(); ++i) {
            const std::string_view word = w[i + 1];
            if (g.args[i] == Arg::Visitor) {
                const auto v = buyerNamed(word);
                if (!v) return {std::nullopt, "no such buyer: " + std::string(word)};
                c.visitor = *v;
                continue;
            }
            const auto n = positiveNumber(word);
            if (!n) return {std::nullopt, "not a number: " + std::string(word)};
            switch (g.args[i]) {
                case Arg::Window:
                    c.window = *n;
                    break;
                case Arg::Team:
                    c.team = *n;
                    break;
                case Arg::Column:
                    if (*n > kMaxTeam) return {std::nullopt, "no such column: " + std::string(word)};
                    c.column = *n;
                    break;
                case Arg::Fish:
                    if (*n > 10) return {std::nullopt, "no such fish: " + std::string(word)};
                    c.fish = *n;
                    break;
                case Arg::Visitor:
                    break;
            }
        }
        return {c, ""};
    }
    return {std::nullopt, "unknown command"};
}

std::vector<std::string> ControlLines::take(std::string_view appended) {
    partial_.append(appended);
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = partial_.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = partial_.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    partial_.erase(0, at);
    return lines;
}

void ControlChannel::plug(ControlVerb verb, Handler handler) {
    handlers_[verb] = std::move(handler);
}

std::string ControlChannel::take(std::string_view line) {
    const std::string head = "control \"" + std::string(line) + "\": ";
    const ControlParse parsed = parseControlLine(line);
    if (!parsed.command) return head + parsed.error;
    const auto h = handlers_.find(parsed.command->verb);
    if (h == handlers_.end() || !h->second) return head + "unknown command";
    return head + h->second(*parsed.command);
}

void plugFishingCommands(ControlChannel& channel, std::vector<FishingSeat> seats,
                         std::function<FishingWindow*(int window)> windowAt, std::function<void()> quit) {
    channel.plug(ControlVerb::Buyer, [seats, windowAt](const ControlCommand& c) -> std::string {
        if (c.window > static_cast<int>(seats.size())) return "no such window";
        FishingWindow* w = windowAt(c.window - 1);
        if (w == nullptr) return "the window is gone";
        if (w->events == nullptr) return "no fishing in that window";
        w->events->queueBuyer(BuyerVisit{c.visitor, c.fish});
        return "buyer queued";
    });
    channel.plug(ControlVerb::Regroup, [seats, windowAt](const ControlCommand& c) -> std::string {
        int called = 0;
        for (const FishingSeat& s : seats) {
            if (s.team != c.team - 1) continue;
            FishingWindow* w = windowAt(s.window);
            if (w == nullptr || w->events == nullptr) continue;
            w->events->queueRegroup();
            ++called;
        }
        return called == 0 ? "no such team" : "regroup queued in " + std::to_string(called) + " window(s)";
    });
    channel.plug(ControlVerb::Quit, [quit](const ControlCommand&) -> std::string {
        quit();
        return "quitting";
    });
}

}  // namespace fr::sim
