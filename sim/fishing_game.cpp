/*
 * Simulates the game's fishing rounds and the interruptions that break into them, as one world
 * layer. A cast reported by the fishing panel's listener starts a round when the own spot is idle:
 * a kind is picked, a script of messages with the control states each calls for is drawn, and step
 * moves the phase from Biting through Showing and Waiting to an outcome dialog or a find, then
 * back to Idle; a missed deadline ends the round as escaped. Interruptions are queued by raise,
 * begun only between rounds, advanced by stepInterruption and closed by endInterruption; while one
 * runs, casts are held or go to a mate. Each visible change calls changed(), and draw reads the
 * same state under mutex_.
 */
#include "sim/fishing_game.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "sim/draw/recognition_draw.h"
#include "sim/game_look.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

namespace t = sim_texts;

// How long the fish takes to bite after a cast, and the pause before the next
// message once an answer is in.
constexpr std::uint32_t kBiteMinMs = 1000, kBiteMaxMs = 3000;
constexpr std::uint32_t kGapMinMs = 500, kGapMaxMs = 1200;
// A message that calls for nothing stays this long before the next one, so
// the player has read it.
constexpr std::uint32_t kReadMs = 1500;

// The red marks of the regroup call.
constexpr ColorRef kRedInk = bgr(0, 0, 248);
// x offsets from the column at which two red pixels mark the top row of every red line.
constexpr int kRodMarkDx[2] = {3, 14};

// The message area holds as many lines as the game has line tops; MessageLines drops the oldest
// past this.
constexpr int kMaxLines = static_cast<int>(look::kMessageLineTops.size());

// --- The interruptions as the game draws them ------------------------------------
// The team's screen behind the reward box: the map's ground, the box, and the
// team mark of the team's banner near the top.
constexpr ColorRef kTeamScreenGround = bgr(72, 96, 64);
constexpr Rect kRewardBox{200, 150, 440, 330};
constexpr ColorRef kRewardBoxGround = bgr(40, 72, 120);
struct MarkPixel {
    Point at;
    ColorRef colour;
};
constexpr ColorRef kMarkLight = bgr(224, 252, 248), kMarkDark = bgr(48, 120, 56);
// Drawn at fixed screen points, over the team screen's ground.
constexpr std::array<MarkPixel, 5> kTeamMark{{
    {{366, 45}, kMarkLight},
    {{367, 45}, kMarkDark},
    {{390, 49}, kMarkLight},
    {{412, 45}, kMarkDark},
    {{413, 45}, kMarkLight},
}};
// The team members' portraits, one per team column; a flashing fish shows
// three pixels on the portrait, and a click on the portrait hands the rod
// over: within 8 pixels either way (edges included) of the point one left of
// the portrait's x, at y 276.
constexpr std::array<int, kTeamColumns> kPortraitX{103, 191, 318, 445, 526};
constexpr ColorRef kFlashBlue = bgr(208, 232, 8), kFlashWhite = bgr(240, 248, 240);
// x is an offset from the portrait's x, y a screen row.
constexpr std::array<MarkPixel, 3> kFlashPixels{{
    {{0, 270}, kFlashBlue},
    {{1, 275}, kFlashWhite},
    {{2, 272}, kFlashBlue},
}};
// For column 1 (portrait x 103) a click counts at x 94 to 110 and y 268 to 284.
constexpr int kPortraitClickDx = -1, kPortraitClickY = 276, kPortraitClickHalf = 8;
// ownColumn divides the own column's x by this: 12 gives column 1, 520 gives column 5.
constexpr int kColumnPitch = 127;
// How long after the hand-over the mate lands its fish, and how long a fish
// flashes when nobody helps.
constexpr std::uint32_t kLandMs = 2500;
constexpr std::uint32_t kFlashMs = 30000;

// The gift's notice and the find's dialog are option dialogs of the game: the
// dark mark at y 241 over their ground. Any click on the notice closes it; the
// find is taken only by a click on its answer row.
constexpr Rect kDialogBody{60, 230, 420, 396};
constexpr Point kFindAnswer{146, 278};
// The answer row counts clicks at x 76 to 216 and y 274 to 282, the same rectangle draw fills.
constexpr int kFindAnswerHalfW = 70, kFindAnswerHalfH = 4;
constexpr ColorRef kFindAnswerGround = bgr(64, 48, 40);
// The random finds' dialogs open this long after their line at most.
constexpr std::uint32_t kFindDelayMaxMs = 2000;

// Indexed by the Interruption's value, so the names must follow the order of that enum.
const char* interruptionName(int what) {
    static const char* const names[] = {"none", "buyer visit", "reward box", "flashing fish", "regroup call", "gift"};
    return names[what];
}

// GBK characters are two bytes, all the messages' characters among them.
std::size_t charBytes(const std::string& gbk, std::size_t at) {
    // A lead byte from 0x81 up with a byte after it takes two; a lone lead byte at the end counts
    // one, so the scan never runs past the end.
    return static_cast<unsigned char>(gbk[at]) >= 0x81 && at + 1 < gbk.size() ? 2 : 1;
}

// For example {2, 4} gives "2 4" and no states gives "nothing".
std::string expectationText(const std::vector<int>& states) {
    std::string out;
    for (int s : states) out += (out.empty() ? "" : " ") + std::to_string(s);
    return out.empty() ? "nothing" : out;
}

}  // namespace

const char* roundKindName(RoundKind kind) {
    switch (kind) {
        case RoundKind::Seems:
            return "seems";
        case RoundKind::Rod:
            return "rod";
        case RoundKind::Hook:
            return "hook";
        case RoundKind::StillWater:
            return "still water";
        case RoundKind::FishBelow:
            return "fish below";
        case RoundKind::StillWater2:
            return "still water 2";
        case RoundKind::WaterSurface:
            return "water surface";
        case RoundKind::OddFish:
            return "odd fish";
    }
    return "?";
}

// --- MessageLines --------------------------------------------------------------

void MessageLines::push(Line line) {
    // A full area scrolls: the oldest line goes before the new one is added.
    if (static_cast<int>(lines_.size()) == kMaxLines) lines_.erase(lines_.begin());
    lines_.push_back(std::move(line));
}

// The text is cut into lines of at most kLineChars characters; the do-while writes one empty line
// for empty text.
void MessageLines::add(const std::string& gbk, ColorRef ink) {
    std::size_t at = 0;
    do {
        std::size_t end = at;
        for (int k = 0; k < kLineChars && end < gbk.size(); ++k) end += charBytes(gbk, end);
        push(Line{gbk.substr(at, end - at), false, ink});
        at = end;
    } while (at < gbk.size());
}

void MessageLines::addDot(const std::string& gbk) {
    // The dot takes the first cell; the text goes on from the second.
    std::size_t end = 0;
    // Counting from 1 leaves room for the dot: only the first kLineChars - 1 characters are
    // written, on a single line.
    for (int k = 1; k < kLineChars && end < gbk.size(); ++k) end += charBytes(gbk, end);
    push(Line{gbk.substr(0, end), true, kMessageInk});
}

// --- FishingGameLayer ------------------------------------------------------------

FishingGameLayer::FishingGameLayer(DrawPanel& panel, int viewTop, int columnX, FishingPanelLayer& fishingPanel,
                                   TeamViewLayer& team, std::uint32_t seed)
    : panel_(panel), viewTop_(viewTop), columnX_(columnX), fishingPanel_(fishingPanel), team_(team), random_(seed) {
    // The own spot stays busy for the whole round; the game frees it.
    team_.setBusyAfterCast(0x7fffffff);
    // Casts are queued under their own mutex and taken at the start of step, so the listener never
    // takes mutex_.
    fishingPanel_.setCastListener([this](std::uint32_t now) {
        std::lock_guard<std::mutex> hold(castMutex_);
        casts_.push_back(now);
    });
}

void FishingGameLayer::setMap(int map) {
    std::lock_guard<std::mutex> hold(mutex_);
    map_ = map;
}
void FishingGameLayer::forceKind(std::optional<RoundKind> kind) {
    std::lock_guard<std::mutex> hold(mutex_);
    forced_ = kind;
}
void FishingGameLayer::setDeadline(std::uint32_t ms) {
    std::lock_guard<std::mutex> hold(mutex_);
    deadlineMs_ = ms;
}
// The next `rounds` rounds use the short deadline; the count drops by one at each round's start.
void FishingGameLayer::setDeadlineForRounds(int rounds, std::uint32_t ms) {
    std::lock_guard<std::mutex> hold(mutex_);
    shortRounds_ = rounds;
    shortDeadlineMs_ = ms;
}
void FishingGameLayer::writeWelcome(int lines) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int k = 0; k < lines; ++k) lines_.add(t::kMsgWelcome);
    changed();
}
// Writes the red line alone: no interruption is raised, nothing is counted and the panel stays as
// it is.
void FishingGameLayer::callTeam() {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.add(t::kMsgRegroup, kRedInk);
    log("regroup called");
    changed();
}
FishingTally FishingGameLayer::tally() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return tally_;
}
bool FishingGameLayer::roundOn() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return phase_ != Phase::Idle;
}

// --- Interruptions ---------------------------------------------------------------

void FishingGameLayer::attachVisitLayers(const VisitLayers& layers) {
    std::lock_guard<std::mutex> hold(mutex_);
    visit_ = layers;
}
void FishingGameLayer::raiseBuyerVisit(Visitor buyer, int fish) {
    std::lock_guard<std::mutex> hold(mutex_);
    raise({Interruption::Visit, buyer, fish, 0}, "buyer visit");
}
void FishingGameLayer::raiseRewardBox() {
    std::lock_guard<std::mutex> hold(mutex_);
    raise({Interruption::RewardBox}, "reward box");
}
void FishingGameLayer::answerRewardBox() {
    std::lock_guard<std::mutex> hold(mutex_);
    // An answer while no reward box is showing is ignored.
    if (current_ == Interruption::RewardBox) rewardAnswered_ = true;
}
bool FishingGameLayer::rewardBoxShown() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return current_ == Interruption::RewardBox;
}
void FishingGameLayer::raiseFlashingFish(int column) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The column is clamped to 1 to kTeamColumns.
    raise({Interruption::Flash, Visitor::Bear, 0, std::clamp(column, 1, kTeamColumns)}, "flashing fish");
}
void FishingGameLayer::raiseRegroupCall() {
    std::lock_guard<std::mutex> hold(mutex_);
    raise({Interruption::Regroup}, "regroup call");
}
void FishingGameLayer::raiseGift() {
    std::lock_guard<std::mutex> hold(mutex_);
    raise({Interruption::Gift}, "gift");
}
// Not queued: it only marks the next catch as a find, whose dialog opens after the delay.
void FishingGameLayer::raiseFind(std::uint32_t dialogDelayMs) {
    std::lock_guard<std::mutex> hold(mutex_);
    findNext_ = true;
    findDelayMs_ = dialogDelayMs;
}
bool FishingGameLayer::dialogShown() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return dialogShownLocked();
}
bool FishingGameLayer::dialogShownLocked() const {
    // The gift's notice shows at once; the find's dialog only once its delay has passed.
    return current_ == Interruption::Gift || (phase_ == Phase::Find && findOpen_);
}
// A mean gap of 0 turns the random interruptions off; nextRandomAt_ of 0 makes the next step draw
// the first time.
void FishingGameLayer::scheduleInterruptions(std::uint32_t meanGapMs, int teamSize) {
    std::lock_guard<std::mutex> hold(mutex_);
    meanGapMs_ = meanGapMs;
    scheduleTeam_ = std::clamp(teamSize, 1, kTeamColumns);
    nextRandomAt_ = 0;
}
bool FishingGameLayer::flashingFishShown() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return current_ == Interruption::Flash;
}

// Queued interruptions count as well as the one under way.
bool FishingGameLayer::interrupted() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return current_ != Interruption::None || !raised_.empty();
}

int FishingGameLayer::ownColumn() const {
    return columnX_ / kColumnPitch + 1;
}

// Queued in order; step begins the front one only when no round and no interruption is under way.
void FishingGameLayer::raise(Raised r, const char* what) {
    if (phase_ != Phase::Idle) log(std::string(what) + " waits for the round under way");
    raised_.push_back(r);
}

void FishingGameLayer::raiseAtRandom(std::uint32_t now) {
    // Nothing new while one is under way or queued, so random ones never pile up.
    if (current_ != Interruption::None || !raised_.empty()) return;
    // None stands for a find, which marks the next catch instead of showing.
    std::vector<Interruption> kinds{Interruption::Regroup, Interruption::Gift, Interruption::None};
    // A visit needs the visitor layers, and a flashing fish needs a mate; each kind available is
    // equally likely.
    if (visit_) kinds.push_back(Interruption::Visit);
    if (scheduleTeam_ > 1) kinds.push_back(Interruption::Flash);
    const auto pick = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); };
    Raised r;
    r.what = kinds[static_cast<std::size_t>(pick(0, static_cast<int>(kinds.size()) - 1))];
    if (r.what == Interruption::None) {
        findNext_ = true;
        findDelayMs_ = static_cast<std::uint32_t>(pick(0, static_cast<int>(kFindDelayMaxMs)));
        log(std::to_string(now) + " at random: the next catch is a find, its dialog after " +
            std::to_string(findDelayMs_) + " ms");
        return;
    }
    if (r.what == Interruption::Visit) {
        // Values 1 to 4 skip the first Visitor, the sea visitor; fish are 1 to 10.
        r.buyer = static_cast<Visitor>(pick(1, 4));
        r.fish = pick(1, 10);
    } else if (r.what == Interruption::Flash) {
        // Drawn again until it is not the own column; with two or more columns to draw from this
        // ends.
        do r.column = pick(1, scheduleTeam_);
        while (r.column == ownColumn());
    }
    log(std::to_string(now) + " at random:");
    raise(r, interruptionName(static_cast<int>(r.what)));
}

void FishingGameLayer::begin(const Raised& r, std::uint32_t now) {
    current_ = r.what;
    currentSince_ = now;
    const std::string at = std::to_string(now);
    switch (r.what) {
        case Interruption::None:
            break;
        case Interruption::Visit: {
            // Without the visitor layers the visit is only logged and nothing becomes current.
            if (!visit_) {
                log(at + " no visitor can come here");
                current_ = Interruption::None;
                return;
            }
            lines_.add(sim_texts::kVisitorLines[static_cast<int>(r.buyer)]);
            const std::vector<int> items = visit_->panel->items();
            // How many of the asked fish's items (picture index fish - 1) the panel holds, for
            // stepInterruption to judge the sale.
            itemsBefore_ = static_cast<std::size_t>(std::count(items.begin(), items.end(), r.fish - 1));
            // -1 means no option yet; the dialog's callback stores the option taken.
            chosen_.store(-1);
            tally_.buyerVisits.push_back({r.buyer, r.fish, FishingTally::Sale::Open});
            // Option 2 opens the selling panel, which closes after one sale, with the default
            // timings.
            openBuyerDialog(*visit_, BuyerVisit{r.buyer, r.fish, true, 1},
                            [this](int option) { chosen_.store(option); });
            log(at + " buyer " + std::to_string(static_cast<int>(r.buyer)) + " asks for fish " +
                std::to_string(r.fish));
            break;
        }
        case Interruption::RewardBox:
            rewardAnswered_ = false;
            ++tally_.rewardBoxes;
            log(at + " reward box");
            break;
        case Interruption::Flash: {
            // Set again when a cast comes in during the flash; a right help needs it.
            helpCast_ = false;
            // One end time for all columns that flash now.
            flashEnds_ = now + kFlashMs;
            // Fish raised together flash together.
            std::vector<int> columns{r.column};
            // Flashes queued right behind this one join it: with Flash 2, Flash 4, Gift queued,
            // columns 2 and 4 flash and the gift stays queued.
            while (!raised_.empty() && raised_.front().what == Interruption::Flash) {
                columns.push_back(raised_.front().column);
                raised_.pop_front();
            }
            for (int c : columns) {
                // A column already flashing is not counted twice.
                if (mates_[static_cast<std::size_t>(c - 1)] == Mate::Flashing) continue;
                mates_[static_cast<std::size_t>(c - 1)] = Mate::Flashing;
                ++tally_.flashes;
                log(at + " fish flashes at column " + std::to_string(c));
            }
            break;
        }
        case Interruption::Regroup:
            ++tally_.regroupCalls;
            lines_.add(t::kMsgRegroup, kRedInk);
            // The regroup call closes the fishing panel; it is answered when the panel is open
            // again.
            fishingPanel_.setOpen(false);
            log(at + " regroup called");
            break;
        case Interruption::Gift:
            ++tally_.gifts;
            giftTaken_ = false;
            dialogPressed_ = false;
            lines_.add(t::kMsgGift);
            log(at + " gift");
            break;
    }
    changed();
}

void FishingGameLayer::stepInterruption(std::uint32_t now) {
    const std::string at = std::to_string(now);
    switch (current_) {
        case Interruption::None:
            return;
        case Interruption::Visit: {
            // The record begin pushed for this visit.
            FishingTally::BuyerVisitRecord& v = tally_.buyerVisits.back();
            const int option = chosen_.load();
            // The buyer's dialog has not been answered yet.
            if (option < 0) return;
            if (option == 2) {
                if (visit_->panel->shownOrOpening()) return;  // the sale is under way
                const std::vector<int> items = visit_->panel->items();
                const auto left = static_cast<std::size_t>(std::count(items.begin(), items.end(), v.fish - 1));
                // Sold only when exactly one of that item is gone: with 3 before, 2 left is Sold
                // and 3 left is ClosedUnsold.
                v.outcome = left + 1 == itemsBefore_ ? FishingTally::Sale::Sold : FishingTally::Sale::ClosedUnsold;
                log(at + (v.outcome == FishingTally::Sale::Sold ? " fish sold" : " panel closed without the sale"));
            } else {
                v.outcome = FishingTally::Sale::Declined;
                log(at + " buyer declined");
            }
            endInterruption(now);
            return;
        }
        case Interruption::RewardBox:
            if (!rewardAnswered_) return;
            ++tally_.rewardBoxesAnswered;
            log(at + " reward box answered after " + std::to_string(now - currentSince_) + " ms");
            endInterruption(now);
            return;
        case Interruption::Flash: {
            bool open = false;
            for (int k = 0; k < kTeamColumns; ++k) {
                Mate& m = mates_[static_cast<std::size_t>(k)];
                // The signed difference keeps the comparison right when the millisecond count
                // wraps.
                if (m == Mate::Helped && static_cast<std::int32_t>(now - landAt_[static_cast<std::size_t>(k)]) >= 0) {
                    auto& lines = mateLines_[static_cast<std::size_t>(k)];
                    // A mate's message area is made at its first landing, filled with welcome
                    // lines so the landed line ends up last.
                    if (!lines) {
                        lines.emplace();
                        for (int w = 0; w < kMaxLines - 1; ++w) lines->add(t::kMsgWelcome);
                    }
                    lines->add(t::kMsgMateLanded);
                    m = Mate::Landed;
                    log(at + " column " + std::to_string(k + 1) + " landed its fish");
                    changed();
                } else if (m == Mate::Flashing && static_cast<std::int32_t>(now - flashEnds_) >= 0) {
                    m = Mate::Quiet;
                    ++tally_.flashesUnhelped;
                    log(at + " fish at column " + std::to_string(k + 1) + " went out unhelped");
                    changed();
                }
                // The flash lasts while any column still flashes or waits for its helped fish to
                // land.
                open = open || m == Mate::Flashing || m == Mate::Helped;
            }
            if (open) return;
            // The flash is over: the portraits take no more clicks of the help.
            for (Mate& m : mates_) m = Mate::Quiet;
            endInterruption(now);
            return;
        }
        case Interruption::Regroup:
            // Waits until the player has opened the fishing panel again.
            if (!fishingPanel_.open()) return;
            ++tally_.regroupsAnswered;
            log(at + " regroup answered after " + std::to_string(now - currentSince_) + " ms");
            // The fishing opens again with its message area afresh, as the
            // team's does: the call's red line is gone.
            for (int k = 0; k < kMaxLines; ++k) lines_.add(t::kMsgWelcome);
            endInterruption(now);
            return;
        case Interruption::Gift:
            if (!giftTaken_) return;
            ++tally_.giftsTaken;
            log(at + " gift taken after " + std::to_string(now - currentSince_) + " ms");
            endInterruption(now);
            return;
    }
}

void FishingGameLayer::endInterruption(std::uint32_t now) {
    log(std::to_string(now) + " fishing goes on after the " + interruptionName(static_cast<int>(current_)));
    current_ = Interruption::None;
    // A portrait press from the flash does not carry over to what comes next.
    pressedAt_.reset();
    changed();
}

// A dialog takes the presses on its ground; a press outside it goes to what
// lies below.
bool FishingGameLayer::dialogMouse(const MouseInput& input) {
    const Point p = input.at;
    if (p.x < kDialogBody.left || p.x >= kDialogBody.right || p.y < kDialogBody.top || p.y >= kDialogBody.bottom)
        return false;
    // Other mouse input on the dialog is taken and ignored.
    if (input.action != MouseAction::LeftDown) return true;
    // Marks the press so mouse takes its release too.
    dialogPressed_ = true;
    const std::string at = "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    if (current_ == Interruption::Gift) {
        // Any click on the notice takes the gift; only the first click is logged.
        if (!giftTaken_) log("gift's notice clicked at " + at);
        giftTaken_ = true;
    } else if (std::abs(p.x - kFindAnswer.x) <= kFindAnswerHalfW && std::abs(p.y - kFindAnswer.y) <= kFindAnswerHalfH) {
        if (!findTaken_) log("find's answer clicked at " + at);
        findTaken_ = true;
    } else {
        log("click beside the find's answer at " + at);
    }
    return true;
}

bool FishingGameLayer::mouse(ClientState& state, const MouseInput& input) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The release of a press the dialog took is the dialog's, also when the
    // press closed it.
    if (input.action == MouseAction::LeftUp && dialogPressed_) {
        dialogPressed_ = false;
        return true;
    }
    // An open dialog comes before the portraits.
    if (dialogShownLocked()) return dialogMouse(input);
    // Outside a flash the portraits take no clicks.
    if (current_ != Interruption::Flash) return false;
    // Gives the first column whose click square holds p, or 0; the squares are 17 pixels wide and
    // at least 81 apart, so they never overlap.
    const auto portraitAt = [](Point p) {
        for (int k = 0; k < kTeamColumns; ++k) {
            const int px = kPortraitX[static_cast<std::size_t>(k)];
            if (std::abs(p.x - (px + kPortraitClickDx)) <= kPortraitClickHalf &&
                std::abs(p.y - kPortraitClickY) <= kPortraitClickHalf)
                return k + 1;
        }
        return 0;
    };
    if (input.action == MouseAction::LeftDown) {
        // A press off the portraits passes to the layers below.
        if (portraitAt(input.at) == 0) return false;
        pressedAt_ = input.at;
        return true;
    }
    // The column is judged from the press, not the release: a press on portrait 2 released
    // anywhere counts for column 2.
    if (input.action != MouseAction::LeftUp || !pressedAt_) return false;
    const int column = portraitAt(*pressedAt_);
    pressedAt_.reset();
    const std::string at = std::to_string(state.now);
    // column is at least 1, since pressedAt_ is set only for a press on a portrait.
    Mate& m = mates_[static_cast<std::size_t>(column - 1)];
    if (m == Mate::Helped || m == Mate::Landed) return true;  // the rod is handed over already
    // A click on a quiet column is recorded as a wrong help and changes nothing else.
    if (m == Mate::Quiet) {
        tally_.helps.push_back({column, false});
        log(at + " portrait " + std::to_string(column) + " clicked, no fish flashes there");
        return true;
    }
    // Scanning down from the last column, the final match is the lowest flashing column other than
    // the own; with 2 and 4 flashing it is 2.
    int lowest = 0;
    for (int k = kTeamColumns; k >= 1; --k)
        if (k != ownColumn() && mates_[static_cast<std::size_t>(k - 1)] == Mate::Flashing) lowest = k;
    // A right help needs the lowest flashing mate, a cast made during the flash and toggle A at 1.
    const bool right = column != ownColumn() && column == lowest && helpCast_ && fishingPanel_.toggleA() == 1;
    tally_.helps.push_back({column, right});
    // Right or wrong, the rod is handed over and the mate lands its fish after kLandMs.
    m = Mate::Helped;
    landAt_[static_cast<std::size_t>(column - 1)] = state.now + kLandMs;
    log(at + " rod handed to column " + std::to_string(column) + (right ? "" : " (wrong)"));
    changed();
    return true;
}

std::uint32_t FishingGameLayer::randomMs(std::uint32_t low, std::uint32_t high) {
    // Both bounds are included.
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random_);
}

RoundKind FishingGameLayer::pickKind() {
    // A forced kind is used even where the map would not allow it.
    if (forced_) return *forced_;
    // The two still-water kinds share their first message: the map tells which.
    for (;;) {
        // Draws again until the kind fits the map: the first still-water kind only on map 9, the
        // second only on map 5.
        const auto k = static_cast<RoundKind>(std::uniform_int_distribution<int>(0, kRoundKinds - 1)(random_));
        if (k == RoundKind::StillWater && map_ != 9) continue;
        if (k == RoundKind::StillWater2 && map_ != 5) continue;
        return k;
    }
}

// The messages of one round and what each calls for: toggle A 1 or 2, toggle
// B 3 or 4, the selector 5, 6 or 7. Where the game has a choice it draws it;
// a message never repeats the one before it, which the player could not tell
// from the line still showing.
std::vector<FishingGameLayer::Message> FishingGameLayer::script(RoundKind kind) {
    // An empty expectation asks for nothing; several states must all hold at once.
    const auto pick = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); };
    std::vector<Message> m;
    switch (kind) {
        case RoundKind::Seems: {
            m.push_back({t::kMsgSeems, {1}});
            const bool rod = pick(2) == 1;
            m.push_back(rod ? Message{t::kMsgFishRod, {4}} : Message{t::kMsgShenMe, {3}});
            // After 鱼竿 only two choices are drawn, so 鱼竿 does not follow itself.
            const int second = pick(rod ? 2 : 3);
            m.push_back(second == 0   ? Message{t::kMsgFishFloat, {6}}
                        : second == 1 ? Message{t::kMsgWaterSurface, {5}}
                                      : Message{t::kMsgFishRod, {5}});
            break;
        }
        case RoundKind::Rod: {
            m.push_back({t::kMsgFishRod, {2}});
            m.push_back(pick(2) == 0 ? Message{t::kMsgWaterSurface, {3}} : Message{t::kMsgFloatDown, {4}});
            const int second = pick(3);
            m.push_back(second == 0   ? Message{t::kMsgFishBelowFifth, {6}}
                        : second == 1 ? Message{t::kMsgFishFloat, {7}}
                                      : Message{t::kMsgFishLineBend, {7}});
            break;
        }
        case RoundKind::Hook:
            m.push_back({t::kMsgHookLe, {2, 4}});
            m.push_back(pick(2) == 0 ? Message{t::kMsgFishBelowFifth, {7}} : Message{t::kMsgFloatDown, {6}});
            break;
        case RoundKind::StillWater:
            m.push_back({t::kMsgStillWater, {4, 5}});
            m.push_back(pick(2) == 0 ? Message{t::kMsgFishLeSixth, {2}} : Message{t::kMsgFishRod, {1}});
            break;
        case RoundKind::FishBelow: {
            m.push_back({t::kMsgFishUnder, {1}});
            const bool rod = pick(2) == 1;
            m.push_back(rod ? Message{t::kMsgFishRod, {3}} : Message{t::kMsgSinkDown, {4}});
            // 鱼漂 calls for 6 with toggle B at 3 (after 鱼竿), else 5.
            const int second = pick(rod ? 2 : 3);
            m.push_back(second == 0   ? Message{t::kMsgFishRodMove, {5}}
                        : second == 1 ? Message{t::kMsgFishFloat, {rod ? 6 : 5}}
                                      : Message{t::kMsgFishRod, {6}});
            break;
        }
        case RoundKind::StillWater2: {
            m.push_back({t::kMsgStillWater, {}});
            m.push_back(pick(2) == 0 ? Message{t::kMsgSeems, {3}} : Message{t::kMsgWaterSurface, {5}});
            const bool rod = pick(2) == 1;
            // 什么 here asks for nothing and is read only.
            m.push_back(rod ? Message{t::kMsgFishRod, {2}} : Message{t::kMsgShenMe, {}});
            // 了 under 鱼 comes only after 鱼竿: after 什么 it would leave the
            // round one answer short.
            const int third = pick(3);
            if (third == 0) {
                m.push_back(rod ? Message{t::kMsgFishFloat, {6}} : Message{t::kMsgFishFloat, {4, 2}});
            } else if (third == 1) {
                m.push_back(rod ? Message{t::kMsgHookLe, {7}} : Message{t::kMsgFishRod, {3, 1}});
            } else {
                m.push_back({t::kMsgWaterSurface, {6, 1}});
            }
            break;
        }
        case RoundKind::WaterSurface:
            m.push_back({t::kMsgWaterSurface, {2, 4}});
            m.push_back(pick(2) == 0 ? Message{t::kMsgFishRodMove, {7}} : Message{t::kMsgFishRodBend, {6}});
            break;
        case RoundKind::OddFish: {
            m.push_back({t::kMsgOdd, {3}});
            const bool hook = pick(2) == 1;
            m.push_back(hook ? Message{t::kMsgHookLe, {7, 1}} : Message{t::kMsgFloatDown, {5, 2}});
            // The splash or the float going down, on a line of its own.
            m.push_back(hook && pick(2) == 1 ? Message{t::kMsgFloatDown, {}} : Message{t::kMsgSplash, {}});
            break;
        }
    }
    return m;
}

bool FishingGameLayer::reached(const std::vector<int>& states) const {
    for (int s : states) {
        // States 1 and 2 are toggle A, 3 and 4 toggle B, 5 and up the selector; every state given
        // must hold.
        const int now = s <= 2 ? fishingPanel_.toggleA() : s <= 4 ? fishingPanel_.toggleB() : fishingPanel_.selector();
        if (now != s) return false;
    }
    return true;
}

void FishingGameLayer::show(std::uint32_t now) {
    const Message& m = messages_[next_];
    lines_.add(m.gbk);
    shownAt_ = now;
    // A short round takes the short deadline.
    due_ = now + (shortRound_ ? shortDeadlineMs_ : deadlineMs_);
    phase_ = Phase::Showing;
    log(std::to_string(now) + " message " + std::to_string(next_ + 1) + " expects " + expectationText(m.expect) + ": " +
        m.gbk);
    changed();
}

void FishingGameLayer::endRound(bool caught, std::uint32_t now) {
    if (caught) {
        ++tally_.caught;
        // Answered counts only caught rounds in which no message or find was missed.
        if (!missedOne_) ++tally_.answered;
        log(std::to_string(now) + " round over");
    } else {
        ++tally_.missed;
        lines_.addDot(t::kMsgEscaped);
        log(std::to_string(now) + " escaped");
        changed();
    }
    phase_ = Phase::Idle;
    // Frees the own spot, which stays busy for the whole round.
    team_.release();
}

bool FishingGameLayer::step(ClientState& state) {
    const std::uint32_t now = state.now;
    std::vector<std::uint32_t> casts;
    {
        std::lock_guard<std::mutex> hold(castMutex_);
        // Takes every cast queued since the last step.
        casts.swap(casts_);
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (meanGapMs_ > 0) {
            // The next random time falls between half and one and a half mean gaps: a mean of
            // 10000 ms gives 5000 to 15000 ms.
            if (nextRandomAt_ == 0) nextRandomAt_ = now + randomMs(meanGapMs_ / 2, meanGapMs_ * 3 / 2);
            if (static_cast<std::int32_t>(now - nextRandomAt_) >= 0) {
                raiseAtRandom(now);
                nextRandomAt_ = now + randomMs(meanGapMs_ / 2, meanGapMs_ * 3 / 2);
            }
        }
        // A queued interruption begins only between rounds and when none is under way.
        if (phase_ == Phase::Idle && current_ == Interruption::None && !raised_.empty()) {
            const Raised r = raised_.front();
            raised_.pop_front();
            begin(r, now);
        }
        if (current_ != Interruption::None) {
            // During a flash a cast goes to the mate; during any other interruption it is dropped.
            if (!casts.empty()) {
                if (current_ == Interruption::Flash) {
                    helpCast_ = true;
                    log(std::to_string(now) + " cast goes to the mate");
                } else {
                    log(std::to_string(now) + " cast held: " + interruptionName(static_cast<int>(current_)));
                }
                casts.clear();
            }
            stepInterruption(now);
        }
        // A cast starts a round only on the idle own spot; the casts of a round
        // under way change nothing.
        if (phase_ == Phase::Idle && !casts.empty() && team_.ownSpotIdle()) {
            team_.cast(casts.front());
            kind_ = pickKind();
            messages_ = script(kind_);
            next_ = 0;
            missedOne_ = false;
            shortRound_ = shortRounds_ > 0;
            if (shortRound_) --shortRounds_;
            ++tally_.started;
            ++tally_.startedByKind[static_cast<std::size_t>(kind_)];
            phase_ = Phase::Biting;
            due_ = now + randomMs(kBiteMinMs, kBiteMaxMs);
            log(std::to_string(now) + " round " + std::to_string(tally_.started) + " " + roundKindName(kind_));
        }
        // True once now has reached due_, wrap-safe like the other comparisons.
        const auto due = [&] { return static_cast<std::int32_t>(now - due_) >= 0; };
        switch (phase_) {
            case Phase::Idle:
                break;
            case Phase::Biting:
                if (due()) show(now);
                break;
            case Phase::Showing: {
                const Message& m = messages_[next_];
                if (m.expect.empty()) {
                    // A message that asks for nothing stays kReadMs, then the next one follows.
                    due_ = now + kReadMs;
                    ++next_;
                    phase_ = Phase::Waiting;
                } else if (reached(m.expect)) {
                    // The reaction time is the time from the message's showing to the step that
                    // finds the controls reached.
                    tally_.reactionsMs.push_back(now - shownAt_);
                    log(std::to_string(now) + " reached after " + std::to_string(now - shownAt_) + " ms");
                    due_ = now + randomMs(kGapMinMs, kGapMaxMs);
                    ++next_;
                    phase_ = Phase::Waiting;
                } else if (due()) {
                    // The deadline passed without the controls reached: the fish escapes.
                    log(std::to_string(now) + " missed");
                    missedOne_ = true;
                    endRound(false, now);
                }
                break;
            }
            case Phase::Waiting:
                if (!due()) break;
                if (next_ < messages_.size()) {
                    show(now);
                } else if (findNext_) {
                    findNext_ = false;
                    ++tally_.finds;
                    lines_.add(t::kMsgFind);
                    findOpen_ = false;
                    findTaken_ = false;
                    dialogPressed_ = false;
                    due_ = now + findDelayMs_;
                    phase_ = Phase::Find;
                    log(std::to_string(now) + " caught, a find: its dialog after " + std::to_string(findDelayMs_) +
                        " ms");
                    changed();
                } else {
                    lines_.add(t::kMsgCaught);
                    // An ordinary catch shows the result dialog, and the round waits in Outcome
                    // for it to be clicked away.
                    fishingPanel_.showResultDialog(true);
                    phase_ = Phase::Outcome;
                    log(std::to_string(now) + " caught");
                    changed();
                }
                break;
            case Phase::Outcome:
                // The round is over once the player has clicked the result away.
                if (!fishingPanel_.resultDialogShown()) endRound(true, now);
                break;
            case Phase::Find:
                stepFind(now);
                break;
        }
    }
    // The base layer's step runs after the fishing's, outside its lock.
    return WorldLayer::step(state);
}

void FishingGameLayer::stepFind(std::uint32_t now) {
    const std::string at = std::to_string(now);
    // The find's dialog opens once its delay is over, with a full deadline for the answer; the
    // short deadline does not apply here.
    if (!findOpen_) {
        if (static_cast<std::int32_t>(now - due_) < 0) return;
        findOpen_ = true;
        shownAt_ = now;
        due_ = now + deadlineMs_;
        log(at + " find's dialog open");
        changed();
        return;
    }
    // A click is checked before the deadline, so a click and the expiry in the same step count as
    // taken.
    if (findTaken_) {
        ++tally_.findsTaken;
        log(at + " find taken after " + std::to_string(now - shownAt_) + " ms");
    } else if (static_cast<std::int32_t>(now - due_) >= 0) {
        log(at + " find missed: its dialog closes");
        missedOne_ = true;
    } else {
        return;
    }
    findOpen_ = false;
    changed();
    // The round ends caught when the find was taken, else escaped.
    endRound(findTaken_, now);
}

void FishingGameLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> hold(mutex_);
    // The reward box covers the whole screen; nothing else is drawn under it.
    if (current_ == Interruption::RewardBox) {
        // The fishing view and panel are gone; the team's screen shows.
        canvas.fill(0, 0, 640, 480, kTeamScreenGround);
        canvas.fill(kRewardBox.left, kRewardBox.top, kRewardBox.right, kRewardBox.bottom, kRewardBoxGround);
        for (const MarkPixel& p : kTeamMark) canvas.set(p.at.x, p.at.y, p.colour);
        return;
    }
    for (int k = 0; k < kTeamColumns; ++k) {
        const auto& mate = mateLines_[static_cast<std::size_t>(k)];
        // A mate's lines are drawn in its column, one column pitch per column from x 12.
        if (mate) {
            const auto& ml = mate->lines();
            for (std::size_t i = 0; i < ml.size(); ++i)
                drawMessageLine(canvas, panel_, 12 + kColumnPitch * k, viewTop_, static_cast<int>(i) + 1, ml[i].gbk,
                                ml[i].ink);
        }
        if (mates_[static_cast<std::size_t>(k)] == Mate::Flashing)
            for (const MarkPixel& p : kFlashPixels)
                canvas.set(kPortraitX[static_cast<std::size_t>(k)] + p.at.x, p.at.y, p.colour);
    }
    const auto& lines = lines_.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        const MessageLines::Line& l = lines[i];
        // The line's top row, where a red line's two marks go.
        const int top = viewTop_ + look::kMessageLineTops[i];
        if (l.dot) {
            drawDotMessageLine(canvas, panel_, columnX_, viewTop_, line, l.gbk, l.ink);
        } else {
            drawMessageLine(canvas, panel_, columnX_, viewTop_, line, l.gbk, l.ink);
        }
        if (l.ink == kRedInk)
            for (int dx : kRodMarkDx) canvas.set(columnX_ + dx, top, kRedInk);
    }
    // The dialog is drawn last, over the message lines.
    if (dialogShownLocked()) {
        canvas.fill(kDialogBody.left, kDialogBody.top, kDialogBody.right, kDialogBody.bottom, kDialogGround);
        for (int i = 0; i < 3; ++i)
            canvas.set(look::kDialogMarkLefts[0] + look::kDialogMarkSpacing * i, look::kDialogMarkRow,
                       look::kDialogMark);
        // Only the find's dialog has the answer row.
        if (current_ != Interruption::Gift)
            canvas.fill(kFindAnswer.x - kFindAnswerHalfW, kFindAnswer.y - kFindAnswerHalfH,
                        kFindAnswer.x + kFindAnswerHalfW + 1, kFindAnswer.y + kFindAnswerHalfH + 1, kFindAnswerGround);
    }
}

}  // namespace fr::sim
