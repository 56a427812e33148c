// The simulated game's fishing rounds, played in one window: a cast on the idle
// own spot starts a round of one of eight kinds; the game writes the round's
// messages into the own column's message lines one by one, and after each one
// expects the fishing panel's controls in the states that message calls for
// by a deadline. All in time, the fish is caught (its line and the result
// dialog), or now and then the catch is a find: 发现 and the find's option
// dialog, whose answer row must be clicked by the deadline or the find is lost.
// A deadline missed, the fish escapes (the dot). Every round is written to the
// layer's log and counted in its tally, for a judge of the program's answers.
//
// The game also interrupts the fishing: a buyer visits, the reward box asks
// for an answer, a team-mate's fish flashes at its portrait, the leader calls
// the team together, a gift comes (得 and a notice that a click on it closes).
// The game raises an interruption only between rounds: one raised while a
// round is on waits for the round's end, and while one shows a cast starts no
// round. So no round is cut short by an interruption, and every round stays
// judged.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/buyer_scenario.h"
#include "sim/fishing_layers.h"

namespace fr::sim {

// The kinds of round, named after the message that begins each.
enum class RoundKind { Seems, Rod, Hook, StillWater, FishBelow, StillWater2, WaterSurface, OddFish };
inline constexpr int kRoundKinds = 8;
const char* roundKindName(RoundKind kind);

// What the game counted of its rounds.
struct FishingTally {
    int started = 0;
    int answered = 0;  // every expectation of the round reached by its deadline
    int missed = 0;    // an expectation not reached in time: the fish escaped
    int caught = 0;
    // From a message's appearance to its expected states, one per expectation
    // reached (an expectation met already when it appears counts 0).
    std::vector<std::uint32_t> reactionsMs;
    std::array<int, 8> startedByKind{};  // by RoundKind

    // The interruptions and how the player met them.
    enum class Sale { Open, Sold, Declined, ClosedUnsold };
    struct BuyerVisitRecord {
        Visitor buyer = Visitor::Bear;
        int fish = 1;
        Sale outcome = Sale::Open;
    };
    std::vector<BuyerVisitRecord> buyerVisits;
    struct HelpRecord {
        int column = 0;      // the portrait clicked, 1 to 5
        bool right = false;  // the lowest flashing mate's, after a cast, toggle A at 1
    };
    std::vector<HelpRecord> helps;
    int flashes = 0;          // team-mates' fish that flashed
    int flashesUnhelped = 0;  // went out without help
    int rewardBoxes = 0, rewardBoxesAnswered = 0;
    int regroupCalls = 0, regroupsAnswered = 0;  // answered: the panel opened again
    int gifts = 0, giftsTaken = 0;
    // Catches that were finds, and those taken by a click on the answer row in
    // time (a find lost counts as missed as well).
    int finds = 0, findsTaken = 0;
};

inline constexpr int kTeamColumns = 5;

// The message area of one team column, four lines filled from the top; once
// full, a new line enters at line 4 and the others move up.
class MessageLines {
public:
    static constexpr int kLineChars = 10;  // 12-pixel cells in a 127-pixel column
    struct Line {
        std::string gbk;
        bool dot = false;  // the first cell shows the escape dot, the text follows it
        ColorRef ink = kMessageInk;
    };
    // A message longer than a line goes on in the next one.
    void add(const std::string& gbk, ColorRef ink = kMessageInk);
    void addDot(const std::string& gbk);
    const std::vector<Line>& lines() const { return lines_; }

private:
    void push(Line line);
    std::vector<Line> lines_;
};

class FishingGameLayer : public WorldLayer {
public:
    // columnX: the own column's left edge; team: the window's team view, whose
    // own spot the game keeps busy while a round is on.
    FishingGameLayer(DrawPanel& panel, int viewTop, int columnX, FishingPanelLayer& fishingPanel, TeamViewLayer& team,
                     std::uint32_t seed);

    // --- Knobs -------------------------------------------------------------
    // The fishing map (9 or 5): the same message begins another kind on each.
    void setMap(int map);
    // Every round of this kind (none: random kinds fit for the map).
    void forceKind(std::optional<RoundKind> kind);
    void setDeadline(std::uint32_t ms);
    // The next `rounds` rounds to start give each of their messages ms
    // instead; the rounds after them the deadline again.
    void setDeadlineForRounds(int rounds, std::uint32_t ms);
    // Neutral lines the area holds before fishing starts.
    void writeWelcome(int lines);
    // The leader's call to regroup: the red 鱼竿 message, written at once.
    void callTeam();

    // --- Interruptions -------------------------------------------------------
    // Each waits for the round under way and for the interruption before it.
    // The visitors' dialog, coloured text and selling panel (view unused).
    void attachVisitLayers(const VisitLayers& layers);
    // A buyer comes (遇到 and its name) and asks for fish (1 to 10).
    void raiseBuyerVisit(Visitor buyer, int fish);
    // The reward box: the fishing panel and view give way to the team's
    // screen with its team mark until answerRewardBox.
    void raiseRewardBox();
    void answerRewardBox();
    bool rewardBoxShown() const;
    // A team-mate's fish flashes at the portrait of team column (1 to 5). A
    // cast while it flashes goes to the mate; a click on the portrait then
    // lands the mate's fish (收, in the mate's column) a little later. A fish
    // that nobody helps goes out by itself.
    void raiseFlashingFish(int column);
    // True while a mate's fish flashes, helped or not yet.
    bool flashingFishShown() const;
    // The leader calls the team: the red 鱼竿 line, and the rods go away (the
    // panel's draggable part closes) until the panel is opened again.
    void raiseRegroupCall();
    // A gift: its 得 line and its notice, a dialog that any click on it
    // closes; fishing goes on once it is closed.
    void raiseGift();
    // The next catch is a find: its 发现 line at once, its dialog dialogDelayMs
    // later; the find is taken by a click on the dialog's answer row within
    // the deadline after the dialog opened, else lost.
    void raiseFind(std::uint32_t dialogDelayMs);
    // True while the gift's notice or a find's dialog shows.
    bool dialogShown() const;
    // Interruptions at random, on the game's seeded generator: buyers (when
    // visit layers are attached), flashing fish of the mates in columns 1 to
    // teamSize, regroup calls, gifts and finds; about meanGapMs apart (0:
    // none from now on).
    void scheduleInterruptions(std::uint32_t meanGapMs, int teamSize);
    // True while an interruption shows or waits.
    bool interrupted() const;

    FishingTally tally() const;
    bool roundOn() const;

    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool step(ClientState& state) override;

private:
    enum class Interruption { None, Visit, RewardBox, Flash, Regroup, Gift };
    struct Raised {
        Interruption what = Interruption::None;
        Visitor buyer = Visitor::Bear;
        int fish = 0;    // a visit's fish
        int column = 0;  // a flash's column
    };
    enum class Mate { Quiet, Flashing, Helped, Landed };

    struct Message {
        const char* gbk;
        std::vector<int> expect;  // control states (1 to 7) the message calls for
    };
    // Outcome: the result dialog waits to be clicked away; Find: the find's
    // dialog waits to open, then to be answered.
    enum class Phase { Idle, Biting, Showing, Waiting, Outcome, Find };

    std::vector<Message> script(RoundKind kind);
    RoundKind pickKind();
    bool reached(const std::vector<int>& states) const;
    void show(std::uint32_t now);
    void endRound(bool caught, std::uint32_t now);
    std::uint32_t randomMs(std::uint32_t low, std::uint32_t high);
    // With mutex_ held.
    void raise(Raised r, const char* what);
    void begin(const Raised& r, std::uint32_t now);
    void stepInterruption(std::uint32_t now);
    void endInterruption(std::uint32_t now);
    void raiseAtRandom(std::uint32_t now);
    int ownColumn() const;
    bool dialogShownLocked() const;
    bool dialogMouse(const MouseInput& input);
    void stepFind(std::uint32_t now);

    DrawPanel& panel_;  // drawn with only on the client's thread
    int viewTop_;
    int columnX_;
    FishingPanelLayer& fishingPanel_;
    TeamViewLayer& team_;
    std::mt19937 random_;
    int map_ = 9;
    std::optional<RoundKind> forced_;
    std::uint32_t deadlineMs_ = 3000;
    int shortRounds_ = 0;
    std::uint32_t shortDeadlineMs_ = 0;
    bool shortRound_ = false;  // the round under way is one of them
    MessageLines lines_;
    FishingTally tally_;

    // Casts come from the panel's listener, under the panel's lock.
    std::mutex castMutex_;
    std::vector<std::uint32_t> casts_;

    Phase phase_ = Phase::Idle;
    RoundKind kind_ = RoundKind::Seems;
    std::vector<Message> messages_;
    std::size_t next_ = 0;
    std::uint32_t due_ = 0;      // when the current wait ends
    std::uint32_t shownAt_ = 0;  // when the current message appeared
    bool missedOne_ = false;

    std::optional<VisitLayers> visit_;
    std::deque<Raised> raised_;
    Interruption current_ = Interruption::None;
    std::uint32_t currentSince_ = 0;
    // A visit: the fish's items in the panel when the buyer came, and the
    // option chosen (told by the dialog, under its own lock).
    std::size_t itemsBefore_ = 0;
    std::atomic<int> chosen_{-1};
    bool rewardAnswered_ = false;
    bool giftTaken_ = false;
    // A find: marked for the next catch, then its dialog.
    bool findNext_ = false;
    std::uint32_t findDelayMs_ = 0;
    bool findOpen_ = false;
    bool findTaken_ = false;
    bool dialogPressed_ = false;  // the dialog took a button press; it takes the release
    // The flashing fish, per team column (index 0 for column 1).
    std::array<Mate, kTeamColumns> mates_{};
    std::array<std::uint32_t, kTeamColumns> landAt_{};
    std::array<std::optional<MessageLines>, kTeamColumns> mateLines_;
    bool helpCast_ = false;
    std::uint32_t flashEnds_ = 0;
    std::optional<Point> pressedAt_;  // a button pressed on a portrait
    // The random schedule.
    std::uint32_t meanGapMs_ = 0;
    int scheduleTeam_ = 0;
    std::uint32_t nextRandomAt_ = 0;
};

}  // namespace fr::sim
