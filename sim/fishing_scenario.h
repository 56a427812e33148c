// What gamesim.exe's "fishing" scenario shows: teams of game windows, each
// window on its team's fishing map with the team's fishing view and its own
// column, the fishing panel, the judging fishing game and the layers of the
// sudden visitors; and the control channel through which a test raises the
// game's events while the windows fish. Kept in one place so native tests
// build the same scene on the fake desktop as gamesim.exe builds on a real one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/buyer_scenario.h"
#include "sim/fishing_game.h"
#include "sim/game_client.h"

namespace fr::sim {

// Where the windows stand when the scenario starts.
enum class FishingStart {
    Panel,    // on the fishing map, the fishing panel and the team's view showing
    Marks,    // on the fishing map with the team's marks, no panel yet
    Selling,  // on map 1, by the selling NPC
};
std::optional<FishingStart> fishingStartNamed(std::string_view name);

struct FishingSceneSpec {
    std::vector<int> teams{3};       // team sizes, leader first in each
    std::vector<std::string> names;  // GBK, window by window; the built-in list fills the rest
    FishingStart start = FishingStart::Panel;
    std::vector<int> maps{9, 5};  // team i fishes on maps[i % size]
    std::uint32_t seed = 1;
};

// One window of the scene.
struct FishingSeat {
    int window = 0;  // 0-based, gamesim's order
    int team = 0;    // 0-based
    int column = 0;  // the window's own column in its team's view, 0-based
    int map = 9;     // the map it stands on
    std::string name;
    std::vector<std::string> teamNames;  // leader first
    std::uint32_t seed = 0;              // of its fishing game's rounds
};

// The windows of the scene, team by team; empty when a team is empty or has
// more than five members, or a map is neither 9 nor 5.
std::vector<FishingSeat> fishingSeats(const FishingSceneSpec& spec);

class FishingEventLayer;

// The layers of one window that events act on; game and panel are null where
// the start shows no fishing panel.
struct FishingWindow {
    FishingSeat seat;
    FishingGameLayer* game = nullptr;
    FishingPanelLayer* panel = nullptr;
    TeamViewLayer* team = nullptr;
    FishingEventLayer* events = nullptr;
};

inline constexpr int kFishingViewTop = 22;
inline constexpr int kFishingPanelTop = 22;

// The left edge of team column k (0-based).
constexpr int fishingColumnX(int column) {
    return 12 + 127 * column;
}

// The items a window's bag holds for buyers: one of each fish.
std::vector<int> fishingBagItems();

// Stacks the seat's layers on the client; their events go to sink. The names
// and messages are written through textPanel in the game's face.
FishingWindow addFishingLayers(GameClient& game, DrawPanel& textPanel, const FishingSeat& seat, FishingStart start,
                               std::function<void(const std::string&)> sink);

// The events a test raises in one window: a buyer's visit (its line in the own
// column's line 4, its dialog and the selling panel) and the leader's regroup
// call. The game sends them between rounds: one asked for during a round
// waits for the round's end. While a buyer is answered the own spot is held
// busy, so no cast starts a round under its dialog.
class FishingEventLayer : public WorldLayer {
public:
    FishingEventLayer(DrawPanel& panel, int viewTop, int columnX, FishingGameLayer& game, TeamViewLayer& team,
                      VisitLayers layers);
    void queueBuyer(BuyerVisit visit);
    void queueRegroup();
    bool visitOn() const;

    void draw(Canvas& canvas, const ClientState& state) const override;
    bool step(ClientState& state) override;

private:
    DrawPanel& panel_;  // drawn with only on the client's thread
    int viewTop_;
    int columnX_;
    FishingGameLayer& game_;
    TeamViewLayer& team_;
    // startBuyerVisit writes the visitor's line into a view; this scene's
    // lines are the fishing game's, so the line is drawn here over them and
    // this view, never drawn, only takes what the visit writes.
    FishingViewLayer unusedView_;
    VisitLayers layers_;
    std::vector<BuyerVisit> buyers_;
    int regroups_ = 0;
    std::optional<BuyerVisit> current_;
    std::size_t itemsAtStart_ = 0;
};

// --- The control channel ---------------------------------------------------------

enum class ControlVerb { Buyer, Regroup, Quit, RewardBox, AnswerRewardBox, Flash, Leave };

// One command, its numbers as written (windows, teams and columns 1-based).
struct ControlCommand {
    ControlVerb verb = ControlVerb::Quit;
    int window = 0;
    int team = 0;
    int column = 0;
    Visitor visitor = Visitor::Bear;
    int fish = 0;
    bool operator==(const ControlCommand&) const = default;
};

struct ControlParse {
    std::optional<ControlCommand> command;
    std::string error;  // why the line is no command, when it is none
};

// One line of the command file: words split by blanks.
//   buyer WINDOW bear|rich|minister|steward FISH   regroup TEAM   quit
//   rewardbox   answer-rewardbox   flash WINDOW COLUMN   leave TEAM
ControlParse parseControlLine(std::string_view line);

// Splits what was appended to the command file into whole lines; a line not
// yet ended waits for the rest of it.
class ControlLines {
public:
    std::vector<std::string> take(std::string_view appended);

private:
    std::string partial_;
};

// Commands to what carries them out; a verb without a handler is answered
// "unknown command". Each answer is the journal line of the command.
class ControlChannel {
public:
    using Handler = std::function<std::string(const ControlCommand&)>;
    void plug(ControlVerb verb, Handler handler);
    std::string take(std::string_view line);

private:
    std::map<ControlVerb, Handler> handlers_;
};

// Plugs the scene's commands: buyer and regroup act on the windows that
// windowAt gives (null: the window is gone), quit calls quit.
void plugFishingCommands(ControlChannel& channel, std::vector<FishingSeat> seats,
                         std::function<FishingWindow*(int window)> windowAt, std::function<void()> quit);

}  // namespace fr::sim
