// What gamesim.exe's "fishing" scenario shows: teams of game windows, each
// window the simulated game's whole fishing window (its map, the team model,
// the fishing panel and the judging fishing game with the visitors' layers),
// or the selling map; and the control channel through which a test raises the
// game's events. Kept in one place so native tests build the same scene on
// the fake desktop as gamesim.exe builds on a real one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/buyer_scenario.h"
#include "sim/fishing_game.h"
#include "sim/game_client.h"
#include "sim/selling_layers.h"
#include "sim/team_model.h"
#include "sim/team_world.h"

namespace fr::sim {

// Where the windows stand when the scenario starts.
enum class FishingStart {
    Panel,    // the team fishes: the fishing panel and the team's view showing
    Marks,    // on the fishing spot with the team's marks, no panel yet
    Selling,  // on map 1, near the fish buyer
};
std::optional<FishingStart> fishingStartNamed(std::string_view name);

struct FishingSceneSpec {
    std::vector<int> teams{3};       // team sizes, leader first in each
    std::vector<std::string> names;  // GBK, window by window; the built-in list fills the rest
    FishingStart start = FishingStart::Panel;
    std::vector<int> maps{9, 5};  // team i fishes on maps[i % size]
    std::uint32_t seed = 1;
    std::vector<int> noMap;  // windows (0-based) whose map strip names no map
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
    bool noMap = false;                  // the map strip shows no map the program knows
};

// The windows of the scene, team by team; empty when a team is empty or has
// more than five members, or a map is neither 9 nor 5.
std::vector<FishingSeat> fishingSeats(const FishingSceneSpec& spec);

// One team model per team of the seats, for the fishing starts; none for the
// selling map. They must outlive the windows' clients.
std::vector<std::unique_ptr<TeamModel>> fishingTeams(const std::vector<FishingSeat>& seats, FishingStart start);

// The layers of one window that commands act on: the team window's (its game
// null on the selling map) or the selling map's.
struct FishingWindow {
    FishingSeat seat;
    TeamModel* team = nullptr;
    TeamWindow layers;
    VisitLayers visits;
    SellingLayers selling;
};

inline constexpr int kFishingViewTop = 22;
inline constexpr int kFishingPanelTop = 22;

// The left edge of team column k (0-based).
constexpr int fishingColumnX(int column) {
    return 12 + 127 * column;
}

// The items a window's bag holds for buyers: one of each fish.
std::vector<int> fishingBagItems();

// Stacks the seat's layers on the client; their events go to sink as
// "w<window> <layer>: <event>". The windows of a team must be added leader
// first, each with its team's model (null on the selling map); with the
// panel start the team's fishing opens once its last window is added. The
// names and messages are written through textPanel in the game's face.
FishingWindow addFishingLayers(GameClient& game, DrawPanel& textPanel, const FishingSeat& seat, FishingStart start,
                               TeamModel* team, std::function<void(const std::string&)> sink);

// --- The control channel ---------------------------------------------------------

enum class ControlVerb { Buyer, Regroup, Quit, RewardBox, AnswerRewardBox, Flash, Leave, Report, Hang };

// One command, its numbers as written (windows, teams and columns 1-based;
// window 0: every window).
struct ControlCommand {
    ControlVerb verb = ControlVerb::Quit;
    int window = 0;
    int team = 0;
    int column = 0;
    Visitor visitor = Visitor::Bear;
    int fish = 0;
    int milliseconds = 0;
    bool operator==(const ControlCommand&) const = default;
};

struct ControlParse {
    std::optional<ControlCommand> command;
    std::string error;  // why the line is no command, when it is none
};

// One line of the command file: words split by blanks.
//   buyer WINDOW bear|rich|minister|steward FISH   regroup TEAM   quit
//   rewardbox [WINDOW]   answer-rewardbox [WINDOW]   flash WINDOW COLUMN
//   leave TEAM   report   hang WINDOW MILLISECONDS
// hang is the host's: the window's thread takes no message for that long.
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

// Plugs the scene's commands but report: the windows' commands act on the
// windows that windowAt gives (null: the window is gone), the teams' on the
// models teamAt gives (null: no such team), quit calls quit.
void plugFishingCommands(ControlChannel& channel, std::vector<FishingSeat> seats,
                         std::function<FishingWindow*(int window)> windowAt, std::function<TeamModel*(int team)> teamAt,
                         std::function<void()> quit);

}  // namespace fr::sim
