/*
 * Builds the fishing scenario for a set of simulated game windows and runs its text control
 * channel. fishingSeats turns a FishingSceneSpec into one FishingSeat per window, team after team.
 * fishingTeams makes one TeamModel per team from those seats, and addFishingLayers installs either
 * the selling layers or the team window and visitor layers for a seat. Control input arrives in
 * pieces through ControlLines, parseControlLine checks each full line against the verb grammar,
 * and ControlChannel hands the command to the handler that plugFishingCommands registered for its
 * verb. The reply comes back behind the echoed line.
 */
#include "sim/fishing_scenario.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>

#include "sim/recognition_layers.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

// The largest team fishingSeats accepts, and the highest column a flash command may name.
constexpr int kMaxTeam = 5;
// Every seat gets this map when the start is Selling.
constexpr int kSellingMap = 1;

// A window past the end of the name table, say index 7, gets "sim8".
std::string defaultName(int window) {
    return window < sim_texts::kDefaultNameCount ? std::string(sim_texts::kDefaultNames[window])
                                                 : "sim" + std::to_string(window + 1);
}

// Sea has a word, but buyerNamed never accepts it, so a control line cannot name the sea as buyer.
// "?" answers a value outside the enum.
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

// The whole word must form an int of at least 1. "0", "-2", "3x", an empty word and values past
// int's range all give nullopt.
std::optional<int> positiveNumber(std::string_view word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || value < 1) return std::nullopt;
    return value;
}

// What each verb is written with.
enum class Arg { Window, Team, Column, Visitor, Fish, Milliseconds };
// required defaults to the argument count, read from args, which is declared before it. rewardbox
// and answer-rewardbox pass 0, so their window may be left off.
struct Grammar {
    const char* word;
    ControlVerb verb;
    std::vector<Arg> args;
    std::size_t required = args.size();  // the rest may be left off
};

const std::vector<Grammar>& grammar() {
    static const std::vector<Grammar> g{
        {"buyer", ControlVerb::Buyer, {Arg::Window, Arg::Visitor, Arg::Fish}},
        {"regroup", ControlVerb::Regroup, {Arg::Team}},
        {"quit", ControlVerb::Quit, {}},
        {"rewardbox", ControlVerb::RewardBox, {Arg::Window}, 0},
        {"answer-rewardbox", ControlVerb::AnswerRewardBox, {Arg::Window}, 0},
        {"flash", ControlVerb::Flash, {Arg::Window, Arg::Column}},
        {"leave", ControlVerb::Leave, {Arg::Team}},
        {"report", ControlVerb::Report, {}},
        {"hang", ControlVerb::Hang, {Arg::Window, Arg::Milliseconds}},
    };
    return g;
}

// Splits on spaces, tabs and carriage returns and drops empty words. For the last word,
// find_first_of gives npos, which min turns into the line's end.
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

// Any team size outside 1 to 5, or any map other than 9 or 5, rejects the whole spec with an empty
// result.
std::vector<FishingSeat> fishingSeats(const FishingSceneSpec& spec) {
    if (spec.teams.empty() || spec.maps.empty()) return {};
    for (const int size : spec.teams)
        if (size < 1 || size > kMaxTeam) return {};
    for (const int map : spec.maps)
        if (map != 9 && map != 5) return {};
    std::vector<FishingSeat> seats;
    int window = 0;
    for (std::size_t t = 0; t < spec.teams.size(); ++t) {
        // Names are gathered for the whole team first because every seat carries the full list. A
        // window index that spec.names does not reach gets a default.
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
            // Maps cycle over teams: with teams {2, 2, 1} and maps {9, 5}, teams 0, 1 and 2 fish
            // on maps 9, 5 and 9.
            s.map = spec.start == FishingStart::Selling ? kSellingMap : spec.maps[t % spec.maps.size()];
            s.name = names[static_cast<std::size_t>(k)];
            s.teamNames = names;
            // Each window draws its own rounds, the same ones for the same seed.
            s.seed = spec.seed * 7919u + static_cast<std::uint32_t>(window) * 104729u + 17u;
            s.noMap = std::find(spec.noMap.begin(), spec.noMap.end(), window) != spec.noMap.end();
            seats.push_back(std::move(s));
        }
    }
    return seats;
}

// One TeamModel per column-0 seat, so teams[t] belongs to team t as fishingSeats numbers them. A
// Selling start needs none and returns empty.
std::vector<std::unique_ptr<TeamModel>> fishingTeams(const std::vector<FishingSeat>& seats, FishingStart start) {
    std::vector<std::unique_ptr<TeamModel>> teams;
    if (start == FishingStart::Selling) return teams;
    for (const FishingSeat& s : seats)
        if (s.column == 0) teams.push_back(std::make_unique<TeamModel>(s.map));
    return teams;
}

std::vector<int> fishingBagItems() {
    std::vector<int> items;
    // The bag holds items 0 to 9. The selling scene appends two other goods after them.
    for (int k = 0; k < 10; ++k) items.push_back(k);
    return items;
}

FishingWindow addFishingLayers(GameClient& game, DrawPanel& textPanel, const FishingSeat& seat, FishingStart start,
                               TeamModel* team, std::function<void(const std::string&)> sink) {
    FishingWindow w;
    w.seat = seat;
    const std::string label = "w" + std::to_string(seat.window + 1);
    // Tags each layer's events, so window 3's walker reports as "w3 walk: ...". With no sink it
    // returns an empty function.
    const auto sinkOf = [&](const char* layer) -> std::function<void(const std::string&)> {
        if (!sink) return nullptr;
        return [sink, prefix = label + " " + layer + ": "](const std::string& e) { sink(prefix + e); };
    };
    // A window with no team model falls back to the selling scene even when the start is not
    // Selling.
    if (start == FishingStart::Selling || team == nullptr) {
        SellingScene scene;
        scene.items = fishingBagItems();
        scene.items.push_back(kOtherGoods);
        scene.items.push_back(kOtherGoods + 1);
        w.selling = addSellingLayers(game, scene);
        w.selling.walker->setEventSink(sinkOf("walk"));
        w.selling.overlay->setEventSink(sinkOf("overlay"));
        w.selling.buyer->setEventSink(sinkOf("buyer"));
        w.selling.window->setEventSink(sinkOf("window"));
        w.selling.panel->setEventSink(sinkOf("selling"));
        w.selling.dialog->setEventSink(sinkOf("dialog"));
        if (seat.noMap) w.selling.display->setMap(0, 1);
        return w;
    }
    w.team = team;
    TeamWindowOptions o;
    o.map = seat.map;
    o.names = seat.teamNames;
    o.column = seat.column;
    o.panel = &textPanel;
    o.viewTop = kFishingViewTop;
    o.panelTop = kFishingPanelTop;
    // Map 5 takes route pair 2 and every other map takes 1.
    o.routePair = seat.map == 5 ? 2 : 1;
    o.seed = seat.seed;
    o.label = label;
    o.sink = sink;
    w.layers = addTeamWindowLayers(game, *team, o);
    if (seat.noMap) w.layers.map->setMap(0, 1);
    // The visitors come over everything; the game raises them between rounds.
    w.visits = addVisitorLayers(game, fishingBagItems());
    w.visits.dialog->setEventSink(sinkOf("visit"));
    w.visits.panel->setEventSink(sinkOf("selling"));
    w.layers.game->attachVisitLayers(w.visits);
    // Fishing opens only from the team's last column. When seats are installed in order, that
    // comes after every member's layers exist.
    const bool lastOfTeam = seat.column + 1 == static_cast<int>(seat.teamNames.size());
    if (start == FishingStart::Panel && lastOfTeam) team->openFishing();
    return w;
}

// --- The control channel ---------------------------------------------------------

ControlParse parseControlLine(std::string_view line) {
    // Example: "buyer 2 bear 4" gives Buyer with window 2, visitor Bear and fish 4, while "buyer 2
    // sea 4" fails with "no such buyer: sea". The word count minus the verb must lie between
    // required and args.size().
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return {std::nullopt, "empty line"};
    for (const Grammar& g : grammar()) {
        if (w[0] != g.word) continue;
        if (w.size() < g.required + 1 || w.size() > g.args.size() + 1)
            return {std::nullopt, "wrong number of arguments"};
        ControlCommand c;
        c.verb = g.verb;
        // An omitted trailing argument leaves its field at ControlCommand's default.
        for (std::size_t i = 0; i + 1 < w.size(); ++i) {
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
                    // Column is capped at 5 and fish at 10. The lower bound of 1 comes from
                    // positiveNumber.
                    if (*n > kMaxTeam) return {std::nullopt, "no such column: " + std::string(word)};
                    c.column = *n;
                    break;
                case Arg::Fish:
                    if (*n > 10) return {std::nullopt, "no such fish: " + std::string(word)};
                    c.fish = *n;
                    break;
                case Arg::Milliseconds:
                    c.milliseconds = *n;
                    break;
                case Arg::Visitor:
                    break;
            }
        }
        return {c, ""};
    }
    return {std::nullopt, "unknown command"};
}

// Lines end only at '\n', and one trailing '\r' is dropped. The unfinished tail stays in partial_,
// so take("ab\ncd") returns {"ab"} and then take("\r\n") returns {"cd"}.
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
    // A later plug for the same verb replaces the earlier handler.
    handlers_[verb] = std::move(handler);
}

std::string ControlChannel::take(std::string_view line) {
    // Every reply starts with this echo, followed by the parse error, "unknown command" or the
    // handler's text. plugFishingCommands gives Report and Hang no handler.
    const std::string head = "control \"" + std::string(line) + "\": ";
    const ControlParse parsed = parseControlLine(line);
    if (!parsed.command) return head + parsed.error;
    const auto h = handlers_.find(parsed.command->verb);
    if (h == handlers_.end() || !h->second) return head + "unknown command";
    return head + h->second(*parsed.command);
}

void plugFishingCommands(ControlChannel& channel, std::vector<FishingSeat> seats,
                         std::function<FishingWindow*(int window)> windowAt, std::function<TeamModel*(int team)> teamAt,
                         std::function<void()> quit) {
    // Only the seat count is used. The handlers capture count, windowAt, teamAt and quit by value,
    // so they keep working after this returns.
    const int count = static_cast<int>(seats.size());
    // The fishing game of window (1-based) while its team fishes, or why none.
    const auto gameOf = [count, windowAt](int window, std::string& why) -> FishingGameLayer* {
        if (window > count) {
            why = "no such window";
            return nullptr;
        }
        FishingWindow* w = windowAt(window - 1);
        if (w == nullptr) {
            why = "the window is gone";
            return nullptr;
        }
        if (w->layers.game == nullptr || w->team == nullptr || !w->team->fishing()) {
            why = "no fishing in that window";
            return nullptr;
        }
        return w->layers.game;
    };
    // A command for one window, or for every window when none is named.
    const auto each = [count, gameOf](int window, const char* done, const std::function<void(FishingGameLayer&)>& act) {
        std::string why;
        if (window != 0) {
            FishingGameLayer* game = gameOf(window, why);
            if (game == nullptr) return why;
            act(*game);
            return std::string(done);
        }
        int reached = 0;
        for (int k = 1; k <= count; ++k) {
            if (FishingGameLayer* game = gameOf(k, why)) {
                act(*game);
                ++reached;
            }
        }
        return std::string(done) + " in " + std::to_string(reached) + " window(s)";
    };
    channel.plug(ControlVerb::Buyer, [each](const ControlCommand& c) {
        // The inner lambda uses c by reference only while each runs, inside this handler call.
        return each(c.window, "buyer raised", [&](FishingGameLayer& g) { g.raiseBuyerVisit(c.visitor, c.fish); });
    });
    channel.plug(ControlVerb::RewardBox, [each](const ControlCommand& c) {
        return each(c.window, "reward box raised", [](FishingGameLayer& g) { g.raiseRewardBox(); });
    });
    channel.plug(ControlVerb::AnswerRewardBox, [each](const ControlCommand& c) {
        return each(c.window, "reward box answered", [](FishingGameLayer& g) { g.answerRewardBox(); });
    });
    channel.plug(ControlVerb::Flash, [each](const ControlCommand& c) {
        return each(c.window, "fish flash raised", [&](FishingGameLayer& g) { g.raiseFlashingFish(c.column); });
    });
    // The game's gathering is the call the program answers by regrouping.
    channel.plug(ControlVerb::Regroup, [teamAt](const ControlCommand& c) -> std::string {
        TeamModel* team = teamAt(c.team - 1);
        if (team == nullptr) return "no such team";
        team->callTeam();
        return "team called together";
    });
    channel.plug(ControlVerb::Leave, [teamAt](const ControlCommand& c) -> std::string {
        TeamModel* team = teamAt(c.team - 1);
        if (team == nullptr) return "no such team";
        team->leaderLeaves();
        return "the leader left";
    });
    channel.plug(ControlVerb::Quit, [quit](const ControlCommand&) -> std::string {
        quit();
        return "quitting";
    });
}

}  // namespace fr::sim
