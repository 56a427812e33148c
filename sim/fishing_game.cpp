#include "sim/fishing_game.h"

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

// The escape dot: one ink pixel in its cell, and the red marks of the regroup call.
constexpr Point kDotPixel{1, 9};
constexpr ColorRef kRedInk = bgr(0, 0, 248);
constexpr int kRodMarkDx[2] = {3, 14};

constexpr int kMaxLines = static_cast<int>(look::kMessageLineTops.size());

// GBK characters are two bytes, all the messages' characters among them.
std::size_t charBytes(const std::string& gbk, std::size_t at) {
    return static_cast<unsigned char>(gbk[at]) >= 0x81 && at + 1 < gbk.size() ? 2 : 1;
}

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
    if (static_cast<int>(lines_.size()) == kMaxLines) lines_.erase(lines_.begin());
    lines_.push_back(std::move(line));
}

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
    for (int k = 1; k < kLineChars && end < gbk.size(); ++k) end += charBytes(gbk, end);
    push(Line{gbk.substr(0, end), true, kMessageInk});
}

// --- FishingGameLayer ------------------------------------------------------------

FishingGameLayer::FishingGameLayer(DrawPanel& panel, int viewTop, int columnX, FishingPanelLayer& fishingPanel,
                                   TeamViewLayer& team, std::uint32_t seed)
    : panel_(panel), viewTop_(viewTop), columnX_(columnX), fishingPanel_(fishingPanel), team_(team), random_(seed) {
    // The own spot stays busy for the whole round; the game frees it.
    team_.setBusyAfterCast(0x7fffffff);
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
void FishingGameLayer::writeWelcome(int lines) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int k = 0; k < lines; ++k) lines_.add(t::kMsgWelcome);
    changed();
}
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

std::uint32_t FishingGameLayer::randomMs(std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random_);
}

RoundKind FishingGameLayer::pickKind() {
    if (forced_) return *forced_;
    // The two still-water kinds share their first message: the map tells which.
    for (;;) {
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
    const auto pick = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); };
    std::vector<Message> m;
    switch (kind) {
        case RoundKind::Seems: {
            m.push_back({t::kMsgSeems, {1}});
            const bool rod = pick(2) == 1;
            m.push_back(rod ? Message{t::kMsgFishRod, {4}} : Message{t::kMsgShenMe, {3}});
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
        const int now = s <= 2 ? fishingPanel_.toggleA() : s <= 4 ? fishingPanel_.toggleB() : fishingPanel_.selector();
        if (now != s) return false;
    }
    return true;
}

void FishingGameLayer::show(std::uint32_t now) {
    const Message& m = messages_[next_];
    lines_.add(m.gbk);
    shownAt_ = now;
    due_ = now + deadlineMs_;
    phase_ = Phase::Showing;
    log(std::to_string(now) + " message " + std::to_string(next_ + 1) + " expects " + expectationText(m.expect));
    changed();
}

void FishingGameLayer::endRound(bool caught, std::uint32_t now) {
    if (caught) {
        ++tally_.caught;
        if (!missedOne_) ++tally_.answered;
        log(std::to_string(now) + " round over");
    } else {
        ++tally_.missed;
        lines_.addDot(t::kMsgEscaped);
        log(std::to_string(now) + " escaped");
        changed();
    }
    phase_ = Phase::Idle;
    team_.release();
}

bool FishingGameLayer::step(ClientState& state) {
    const std::uint32_t now = state.now;
    std::vector<std::uint32_t> casts;
    {
        std::lock_guard<std::mutex> hold(castMutex_);
        casts.swap(casts_);
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // A cast starts a round only on the idle own spot; the casts of a round
        // under way change nothing.
        if (phase_ == Phase::Idle && !casts.empty() && team_.ownSpotIdle()) {
            team_.cast(casts.front());
            kind_ = pickKind();
            messages_ = script(kind_);
            next_ = 0;
            missedOne_ = false;
            ++tally_.started;
            phase_ = Phase::Biting;
            due_ = now + randomMs(kBiteMinMs, kBiteMaxMs);
            log(std::to_string(now) + " round " + std::to_string(tally_.started) + " " + roundKindName(kind_));
        }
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
                    due_ = now + kReadMs;
                    ++next_;
                    phase_ = Phase::Waiting;
                } else if (reached(m.expect)) {
                    tally_.reactionsMs.push_back(now - shownAt_);
                    log(std::to_string(now) + " reached after " + std::to_string(now - shownAt_) + " ms");
                    due_ = now + randomMs(kGapMinMs, kGapMaxMs);
                    ++next_;
                    phase_ = Phase::Waiting;
                } else if (due()) {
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
                } else {
                    lines_.add(t::kMsgFound);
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
        }
    }
    return WorldLayer::step(state);
}

void FishingGameLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto& lines = lines_.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        const MessageLines::Line& l = lines[i];
        const int top = viewTop_ + look::kMessageLineTops[i];
        if (l.dot) {
            canvas.set(columnX_ + kDotPixel.x, top + kDotPixel.y, kMessageInk);
            drawMessageLine(canvas, panel_, columnX_ + 12, viewTop_, line, l.gbk, l.ink);
        } else {
            drawMessageLine(canvas, panel_, columnX_, viewTop_, line, l.gbk, l.ink);
        }
        if (l.ink == kRedInk)
            for (int dx : kRodMarkDx) canvas.set(columnX_ + dx, top, kRedInk);
    }
}

}  // namespace fr::sim
