// The simulated game's team: one model shared by the windows of a team (the
// leader's first), and the layer through which each window shows it.
//
// The game's rules, as the simulator plays them:
// - The leader's team menu (its button above the team's view) calls the team
//   together: the team's fishing ends in every window (the fishing panel and
//   the team's view close, the team bar shows its marks), and the members'
//   windows show the team's call. The game calls the team itself too (its
//   gathering): the call then shows in every window, fishing goes on, until
//   the leader regroups.
// - Each window's bag item from the last fishing is handed in by its first use
//   (it goes); a member that has handed in has reported to its leader.
// - The leader's talk to the route NPC hands the leader a new item and opens
//   the NPC's dialog in every member's window; its answer hands that member one.
// - Once every member has handed in and the leader has talked, the leader's use
//   of its new item on the map's fishing spot opens the fishing panel and the
//   team's view in every window of the team. New items stay when used.
// - Every use is answered by a short notice (a message box that goes by
//   itself unless it is clicked away first).
// - A leader that leaves the team shows its notice in the members' windows,
//   which are no longer in the team.
// - The fishing screens that close take a round's result dialog with them
//   (the round is over); the team's next fishing starts without it.
// - The game ends the team's fishing by itself when the time at the spot is
//   up: each window's fishing screens close once its round under way is over,
//   and its team bar shows its marks at the right-hand place, 157 pixels right
//   of and 2 below the usual one, with no call. The team fishes again only
//   after the leader's preparation.
// Every step is logged by the team layer of the window it concerns.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/world_layers.h"

namespace fr::sim {

class FishingGameLayer;
class FishingPanelLayer;
class TeamLayer;

class TeamModel {
public:
    // map: the fishing map (9 or 5); its fishing spot is where the leader's
    // use opens the team's fishing.
    explicit TeamModel(int map);
    TeamModel(const TeamModel&) = delete;
    TeamModel& operator=(const TeamModel&) = delete;

    // The layers of one window that the team changes; any may be null.
    struct WindowParts {
        OptionDialogLayer* dialogs = nullptr;  // the route NPC's dialog opens here
        ItemBagLayer* bag = nullptr;           // new items go here
        int bagRow = 1;
        MessageBoxLayer* boxes = nullptr;    // the notices
        FishingGameLayer* game = nullptr;    // its message area starts afresh when fishing opens
        FishingPanelLayer* panel = nullptr;  // its result dialog goes when the fishing screens close
        int routePair = 1;                   // which pair the route NPC's dialog shows
        int viewTop = 22;                    // the team's view, below the team button
    };

    // Adds a window to the team (the first is the leader's) and gives the
    // layer that shows the team there; it goes on top of the window's layers.
    std::unique_ptr<TeamLayer> addWindow(const WindowParts& parts);

    // --- What the window's other layers report ----------------------------
    // The window's bag item used by its character standing at map point at;
    // true when the game takes the item.
    bool itemUsed(int window, Point at);
    void routeDialogAnswered(int window);
    // The regroup chosen in the window's team menu (only the leader's counts).
    void regroupChosen(int window);

    // --- Knobs --------------------------------------------------------------
    // The game's gathering: the team's call shows in every window of the team.
    void callTeam();
    // The leader leaves its team; the members stay where they are, alone.
    void leaderLeaves();
    // The team fishes already, as when a start finds the panels open.
    void openFishing();
    // The time at the fishing spot is up.
    void endFishing();

    // --- What the team does -------------------------------------------------
    bool fishing() const;
    // How often the team's fishing has opened and how often it was called together.
    int openings() const;
    int regroups() const;
    // Members in the team that have handed their item in since fishing closed.
    int handedIn() const;

private:
    friend class TeamLayer;

    // What one window shows of the team.
    struct Look {
        bool inTeam = false;      // the team bar's corner
        bool fishing = false;     // the fishing panel and the team's view
        bool marks = false;       // the team bar with its marks
        bool marksRight = false;  // ... at its right-hand place
        bool called = false;      // the team's call (members)
        bool leaderLeft = false;  // the leader's leaving (members)
        bool operator==(const Look&) const = default;
    };
    // A window's look and the changes it has still to make, taken each frame.
    struct Frame {
        Look look;
        bool openDialog = false;
        bool giveItem = false;
        bool notice = false;
        bool freshMessages = false;
    };
    struct Window {
        TeamLayer* layer = nullptr;  // owned by the window's client, which the model outlives
        bool leader = false;
        bool inTeam = true;
        bool newItem = false;     // handed out by the route NPC since fishing closed
        bool handedIn = false;    // since fishing closed
        bool roundToEnd = false;  // the time is up: its screens close when its round is over
        Frame pending;            // its look is filled in when taken
    };

    // roundOn: the window's fishing game has a round under way.
    Frame take(int window, bool roundOn);
    // With mutex_ held.
    Look lookOf(const Window& w) const;
    bool atFishingSpot(Point at) const;
    bool everyMemberHandedIn() const;
    void openLocked();
    // Logs a step in the window's journal at once.
    static void tell(Window& w, const std::string& line);

    const int map_;
    // Guards everything below. Taken inside the locks of the layers that
    // report to the model; held while calling out only to log in a team
    // layer, whose lock is never held while taking another.
    mutable std::mutex mutex_;
    std::vector<Window> windows_;
    bool fishing_ = false;
    bool gathering_ = false;  // the game's call, until the leader regroups
    bool called_ = false;     // the leader's call, until fishing opens
    bool talked_ = false;     // the leader has talked to the route NPC since fishing closed
    bool leaderLeft_ = false;
    bool timeUp_ = false;  // the game ended the fishing, until it opens again
    int openings_ = 0;
    int regroups_ = 0;
};

// The team as one window shows it: the team bar and the notices right of it,
// the team button with its menu, and the team's changes to the window's own
// layers, made on the window's own frames.
class TeamLayer : public WorldLayer {
public:
    TeamLayer(TeamModel& model, int index, const TeamModel::WindowParts& parts);

    // The window's place in the team (0: the leader's).
    int index() const { return index_; }
    // Whether the fishing panel and the team's view show in this window.
    bool fishingShown() const { return fishingShown_.load(); }

    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool step(ClientState& state) override;

private:
    friend class TeamModel;
    void note(const std::string& line);

    TeamModel& model_;
    const int index_;
    const TeamModel::WindowParts parts_;
    std::atomic<bool> fishingShown_{false};
    // Guarded by mutex_.
    TeamModel::Look look_;
    bool menuOpen_ = false;
    bool pressed_ = false;  // a press this layer took; it takes the release too
    // Touched only by step, on the client's frames.
    std::optional<std::uint32_t> noticeUntil_;
};

}  // namespace fr::sim
