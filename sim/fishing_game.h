// The simulated game's fishing rounds, played in one window: a cast on the idle
// own spot starts a round of one of eight kinds; the game writes the round's
// messages into the own column's message lines one by one, and after each one
// expects the fishing panel's controls in the states that message calls for
// by a deadline. All in time, the fish is caught (发现 and the result dialog);
// a deadline missed, it escapes (the dot). Every round is written to the
// layer's log and counted in its tally, for a judge of the program's answers.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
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
};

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
    // Neutral lines the area holds before fishing starts.
    void writeWelcome(int lines);
    // The leader's call to regroup: the red 鱼竿 message.
    void callTeam();

    FishingTally tally() const;
    bool roundOn() const;

    void draw(Canvas& canvas, const ClientState& state) const override;
    bool step(ClientState& state) override;

private:
    struct Message {
        const char* gbk;
        std::vector<int> expect;  // control states (1 to 7) the message calls for
    };
    enum class Phase { Idle, Biting, Showing, Waiting, Outcome };

    std::vector<Message> script(RoundKind kind);
    RoundKind pickKind();
    bool reached(const std::vector<int>& states) const;
    void show(std::uint32_t now);
    void endRound(bool caught, std::uint32_t now);
    std::uint32_t randomMs(std::uint32_t low, std::uint32_t high);

    DrawPanel& panel_;  // drawn with only on the client's thread
    int viewTop_;
    int columnX_;
    FishingPanelLayer& fishingPanel_;
    TeamViewLayer& team_;
    std::mt19937 random_;
    int map_ = 9;
    std::optional<RoundKind> forced_;
    std::uint32_t deadlineMs_ = 3000;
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
};

}  // namespace fr::sim
