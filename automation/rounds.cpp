// The fishing rounds: after the message that begins a round, each handler
// answers the game's next messages with panel presses, phase by phase, and
// hands over to finishRound, which casts again and watches for the outcome.
// The handlers differ only in their data; one pass routine runs them all.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "automation/fishing_worker.h"
#include "game/cursor_steering.h"
#include "game/input.h"

namespace fr {

namespace {

constexpr int kPassMs = 100;
constexpr int kFinishPasses = 50;

// One condition of a phrase: cell (column, line) shows ch. column 0 ends the
// phrase.
struct CellChar {
    std::int8_t column;
    std::int8_t line;
    MessageChar ch;
};

// What a phrase asks of the rod mark and how it is answered.
enum class Rule : std::uint8_t {
    Plain,
    SetsRodMark,
    // The same 鱼竿 may still be showing after the phase that answered it.
    OnlyWithoutRodMark,
    // 6 when toggle B is believed in state 3, else 5.
    FloatByToggleB,
    // 6 after a 鱼竿, else 4 then 2.
    FloatByRodMark,
};

struct PhraseRow {
    std::array<CellChar, 3> cells;
    std::array<PanelStateType, 2> presses;  // 0 = none
    Rule rule = Rule::Plain;
};

using MC = MessageChar;
constexpr CellChar cc(int column, int line, MC ch) {
    return {static_cast<std::int8_t>(column), static_cast<std::int8_t>(line), ch};
}
constexpr CellChar kEnd{0, 0, MC::Le};

// 鱼 (1, 4), 竿 (2, 4): the message the rod mark remembers.
constexpr std::array<CellChar, 3> kFishRod{cc(1, 4, MC::Fish), cc(2, 4, MC::Rod), kEnd};

constexpr PhraseRow kSeems1[] = {
    {{cc(1, 4, MC::Shen), cc(2, 4, MC::Me), kEnd}, {3, 0}},
    {kFishRod, {4, 0}, Rule::SetsRodMark},
};
constexpr PhraseRow kSeems2[] = {
    {kFishRod, {5, 0}, Rule::OnlyWithoutRodMark},
    {{cc(1, 4, MC::Fish), cc(2, 4, MC::Float), kEnd}, {6, 0}},
    {{cc(1, 4, MC::Water), cc(2, 4, MC::Surface), kEnd}, {5, 0}},
};
constexpr PhraseRow kRod1[] = {
    {{cc(1, 4, MC::Water), cc(2, 4, MC::Surface), kEnd}, {3, 0}},
    {{cc(1, 4, MC::Below), cc(2, 3, MC::Float), kEnd}, {4, 0}},
};
constexpr PhraseRow kRod2[] = {
    {{cc(1, 4, MC::Fish), cc(5, 4, MC::Below), kEnd}, {6, 0}},
    {{cc(1, 4, MC::Fish), cc(2, 4, MC::Float), kEnd}, {7, 0}},
    {{cc(1, 4, MC::Fish), cc(3, 4, MC::Bend), kEnd}, {7, 0}},
};
constexpr PhraseRow kHook1[] = {
    {{cc(1, 4, MC::Fish), cc(5, 4, MC::Below), kEnd}, {7, 0}},
    {{cc(1, 4, MC::Below), cc(2, 3, MC::Float), kEnd}, {6, 0}},
};
constexpr PhraseRow kStillWater1[] = {
    {{cc(1, 4, MC::Fish), cc(6, 4, MC::Le), kEnd}, {2, 0}},
    {kFishRod, {1, 0}},
};
constexpr PhraseRow kFishBelow1[] = {
    {kFishRod, {3, 0}, Rule::SetsRodMark},
    {{cc(1, 4, MC::Below), cc(5, 3, MC::Sink), kEnd}, {4, 0}},
};
constexpr PhraseRow kFishBelow2[] = {
    {{cc(1, 4, MC::Fish), cc(2, 4, MC::Rod), cc(6, 4, MC::Move)}, {5, 0}},
    {{cc(1, 4, MC::Fish), cc(2, 4, MC::Float), kEnd}, {0, 0}, Rule::FloatByToggleB},
    {kFishRod, {6, 0}, Rule::OnlyWithoutRodMark},
};
constexpr PhraseRow kStillWater2_1[] = {
    {{cc(1, 4, MC::Good), cc(2, 4, MC::Image), kEnd}, {3, 0}},
    {{cc(1, 4, MC::Water), cc(2, 4, MC::Surface), kEnd}, {5, 0}},
};
constexpr PhraseRow kStillWater2_2[] = {
    {kFishRod, {2, 0}, Rule::SetsRodMark},
    {{cc(1, 4, MC::Shen), cc(2, 4, MC::Me), kEnd}, {0, 0}},
};
constexpr PhraseRow kStillWater2_3[] = {
    {{cc(1, 4, MC::Fish), cc(2, 4, MC::Float), kEnd}, {0, 0}, Rule::FloatByRodMark},
    {{cc(1, 4, MC::Le), cc(1, 3, MC::Fish), kEnd}, {7, 0}},
    {{cc(1, 4, MC::Water), cc(2, 4, MC::Surface), kEnd}, {6, 1}},
    {kFishRod, {3, 1}, Rule::OnlyWithoutRodMark},
};
constexpr PhraseRow kWaterSurface1[] = {
    {{cc(1, 4, MC::Fish), cc(6, 4, MC::Move), cc(2, 4, MC::Rod)}, {7, 0}},
    {{cc(1, 4, MC::Fish), cc(3, 4, MC::Bend), cc(2, 4, MC::Rod)}, {6, 0}},
};
constexpr PhraseRow kOddFish1[] = {
    {{cc(1, 4, MC::Below), cc(2, 3, MC::Float), kEnd}, {5, 2}},
    {{cc(1, 4, MC::Le), cc(2, 3, MC::Hook), kEnd}, {7, 1}},
};

// A hover chosen by a control's belief: `then` when the control is in state
// `when`, else `otherwise`.
struct ChoiceHover {
    enum class Control : std::uint8_t { None, Selector, ToggleA } control = Control::None;
    std::uint8_t when = 0;
    PanelStateType then = 0;
    PanelStateType otherwise = 0;
};

struct RoundShape {
    std::array<PanelStateType, 2> opening;  // 0 = none
    // With fast reeling, at the opening: an uncounted press when the selector
    // is believed in state `uncountedWhenSelector` (0 = never), else the
    // opening hover, if any.
    std::uint8_t uncountedWhenSelector;
    PanelStateType uncountedPress;
    ChoiceHover openingHover;
    // With fast reeling, between phase 1 and phase 2.
    ChoiceHover hoverBeforePhase2;
    std::array<std::span<const PhraseRow>, 3> phases;
};

constexpr ChoiceHover kNoHover{};
constexpr ChoiceHover selectorHover(std::uint8_t when, PanelStateType then, PanelStateType otherwise) {
    return {ChoiceHover::Control::Selector, when, then, otherwise};
}

constexpr RoundShape kSeems{{1, 0}, 7, 5, kNoHover, selectorHover(5, 6, 5), {kSeems1, kSeems2, {}}};
constexpr RoundShape kRod{{2, 0}, 5, 6, kNoHover, selectorHover(6, 7, 6), {kRod1, kRod2, {}}};
constexpr RoundShape kHook{{2, 4}, 5, 6, selectorHover(6, 7, 6), kNoHover, {kHook1, {}, {}}};
constexpr RoundShape kStillWater{
    {4, 5}, 0, 0, {ChoiceHover::Control::ToggleA, 1, 2, 1}, kNoHover, {kStillWater1, {}, {}}};
constexpr RoundShape kFishBelow{{1, 0}, 7, 5, kNoHover, selectorHover(5, 6, 5), {kFishBelow1, kFishBelow2, {}}};
constexpr RoundShape kStillWater2{{0, 0}, 0, 0, kNoHover, kNoHover, {kStillWater2_1, kStillWater2_2, kStillWater2_3}};
constexpr RoundShape kWaterSurface{{2, 4}, 0, 0, kNoHover, kNoHover, {kWaterSurface1, {}, {}}};
constexpr RoundShape kOddFish{{3, 0}, 0, 0, kNoHover, kNoHover, {kOddFish1, {}, {}}};

// How a phase ended: on one of its phrases, or through an exit that ends the
// handler with `result`.
struct PhaseEnd {
    bool exited;
    std::int32_t result;
};

}  // namespace

struct RoundSteps {
    FishingWorker& w;

    Platform& platform() const { return w.platform(); }
    const MessageMasks& masks() const { return w.context().masks; }
    AutomationState& state() const { return w.context().state; }

    bool shows(const CellMask& cell, MC ch) const { return cellMasksEqual(cell, masks().of(ch)); }
    bool showsDotOrHook(const CellMask& cell) const {
        return cellMasksEqual(cell, masks().dot) || shows(cell, MC::Hook);
    }

    // The first condition is tested on lastCellMask; the other cells are
    // captured only when the test reaches them.
    bool holds(const std::array<CellChar, 3>& cells) const {
        if (!shows(w.lastCellMask, cells[0].ch)) return false;
        for (std::size_t k = 1; k < cells.size() && cells[k].column != 0; ++k)
            if (!shows(w.captureLineCellMask(cells[k].column, cells[k].line), cells[k].ch)) return false;
        return true;
    }

    bool regroupCalled() const {
        const auto leader = static_cast<std::size_t>(w.leaderIndex);
        return isRegroupMarkerShown(platform(), w.gameDc) != 0 || state().teamReadyFlags.at(leader).load() == 1;
    }

    bool fastReeling() const { return state().settings.fastReeling.load(); }

    // A press fast reeling adds: taken off the count so the count still
    // means the round's own actions (finishRound waits on the window's
    // pending actions, not on the count).
    void uncountedPress(PanelStateType type) {
        w.pressActionButton(type);
        state().actionDoneCounters.at(static_cast<std::size_t>(w.workerIndex)).fetch_sub(1);
    }

    void hover(const ChoiceHover& h) {
        if (h.control == ChoiceHover::Control::None) return;
        const std::uint8_t belief = h.control == ChoiceHover::Control::Selector ? w.selectorState : w.toggleAState;
        w.hoverActionButton(belief == h.when ? h.then : h.otherwise);
    }

    void answer(const PhraseRow& row, bool& rodMark) {
        switch (row.rule) {
            case Rule::FloatByToggleB:
                w.pressActionButton(w.toggleBState == 3 ? 6 : 5);
                return;
            case Rule::FloatByRodMark:
                if (rodMark) {
                    w.pressActionButton(6);
                } else {
                    w.pressActionButton(4);
                    w.pressActionButton(2);
                }
                return;
            case Rule::SetsRodMark:
                rodMark = true;
                break;
            case Rule::Plain:
            case Rule::OnlyWithoutRodMark:
                break;
        }
        for (PanelStateType type : row.presses)
            if (type != 0) w.pressActionButton(type);
    }

    // The regroup exit and the result-dialog exit; nothing when neither fired.
    std::optional<std::int32_t> regroupOrDialog() {
        if (regroupCalled()) return w.syncTeam();
        if (w.dismissResultDialog() == 1) return 1;
        return std::nullopt;
    }

    // Passes until a phrase of the phase holds or an exit fires. The phase
    // has no pass limit: its exits, or a stop, end it.
    PhaseEnd runPhase(std::span<const PhraseRow> rows, bool& rodMark) {
        for (;;) {
            platform().sleep(kPassMs);
            w.lastCellMask = w.captureLineCellMask(1, 4);
            for (const PhraseRow& row : rows) {
                if (row.rule == Rule::OnlyWithoutRodMark && rodMark) continue;
                if (holds(row.cells)) {
                    answer(row, rodMark);
                    return {false, 0};
                }
            }
            // An exit comes while the round's presses may still be steering
            // (a missed answer is often a slow one): the cast, the regroup and
            // the dialog's click each take the cursor only once they are done.
            if (showsDotOrHook(w.lastCellMask)) {
                w.castRod();
                return {true, 1};
            }
            if (const auto end = regroupOrDialog()) return {true, *end};
        }
    }

    void opening(const RoundShape& shape) {
        for (PanelStateType type : shape.opening)
            if (type != 0) w.pressActionButton(type);
        if (shape.uncountedWhenSelector == 0 && shape.openingHover.control == ChoiceHover::Control::None) return;
        if (!fastReeling()) return;
        if (shape.uncountedWhenSelector != 0 && w.selectorState == shape.uncountedWhenSelector)
            uncountedPress(shape.uncountedPress);
        else
            hover(shape.openingHover);
    }

    // The opening and every phase; nothing when they all ended on a phrase.
    std::optional<std::int32_t> phases(const RoundShape& shape) {
        opening(shape);
        bool rodMark = false;
        for (std::size_t k = 0; k < shape.phases.size() && !shape.phases[k].empty(); ++k) {
            if (k == 1 && shape.hoverBeforePhase2.control != ChoiceHover::Control::None && fastReeling())
                hover(shape.hoverBeforePhase2);
            const PhaseEnd end = runPhase(shape.phases[k], rodMark);
            if (end.exited) return end.result;
        }
        return std::nullopt;
    }

    std::int32_t play(const RoundShape& shape) {
        if (const auto end = phases(shape)) return *end;
        return w.finishRound();
    }

    // roundAfterOddFish's second phase: the line that ended phase 1 is never
    // taken for the outcome; only a changed line is watched.
    std::int32_t oddFishOutcome() {
        CellMask x;
        do {
            platform().sleep(kPassMs);
            x = w.captureLineCellMask(1, 4);
            if (const auto end = regroupOrDialog()) return *end;
        } while (cellMasksEqual(x, w.lastCellMask));
        for (;;) {
            if ((shows(x, MC::Water) && shows(w.captureLineCellMask(3, 4), MC::Splash)) ||
                (shows(x, MC::Below) && shows(w.captureLineCellMask(2, 3), MC::Float)))
                break;
            if (showsDotOrHook(x)) {
                w.castRod();
                return 1;
            }
            if (const auto end = regroupOrDialog()) return *end;
            platform().sleep(kPassMs);
            x = w.captureLineCellMask(1, 4);
        }
        platform().sleep(1000);
        return w.finishRound();
    }

    // The cast goes on once every panel action the window has requested, of
    // this round or an earlier one, has been carried out (castRod takes the
    // cursor from the click threads), not once three have been counted.
    std::int32_t finish() {
        w.castRod();
        w.readPanelStates();
        Platform& p = platform();
        for (int pass = 0; pass < kFinishPasses; ++pass) {
            w.lastCellMask = w.captureLineCellMask(1, 4);
            if (holds(kFishRod) && redRodMarksShown(p, w.gameDc, w.columnX, w.viewTop)) return w.syncTeam();
            if (shows(w.lastCellMask, MC::Hook)) {
                clickAtCursor(p, w.gameWindow, MouseMessageKind::LeftClick);
                p.sleep(1000);
                return 1;
            }
            if (cellMasksEqual(w.lastCellMask, masks().dot)) {
                w.castRod();
                p.sleep(500);
                return 1;
            }
            if (holds({cc(1, 4, MC::Fa), cc(2, 4, MC::Xian), kEnd})) {
                w.takeCursor();  // never waits: the round's cast above took the cursor
                if (moveCursorIntoBox(p, state().cursorSignature.bytes(), w.gameWindow, w.gameDc, 146, 278, 70, 4))
                    lockedClickAtCursor(p, state().inputLock, w.gameWindow, MouseMessageKind::LeftClick);
                return 1;
            }
            if (regroupCalled()) return w.syncTeam();
            p.sleep(10);
            if (w.dismissResultDialog() == 1) return 1;
            p.sleep(kPassMs);
        }
        return 1;
    }
};

std::int32_t FishingWorker::roundAfterSeems() {
    return RoundSteps{*this}.play(kSeems);
}
std::int32_t FishingWorker::roundAfterRod() {
    return RoundSteps{*this}.play(kRod);
}
std::int32_t FishingWorker::roundAfterHook() {
    return RoundSteps{*this}.play(kHook);
}
std::int32_t FishingWorker::roundAfterStillWater() {
    return RoundSteps{*this}.play(kStillWater);
}
std::int32_t FishingWorker::roundAfterFishBelow() {
    return RoundSteps{*this}.play(kFishBelow);
}
std::int32_t FishingWorker::roundAfterStillWater2() {
    return RoundSteps{*this}.play(kStillWater2);
}
std::int32_t FishingWorker::roundAfterWaterSurface() {
    return RoundSteps{*this}.play(kWaterSurface);
}
std::int32_t FishingWorker::roundAfterOddFish() {
    RoundSteps steps{*this};
    if (const auto end = steps.phases(kOddFish)) return *end;
    return steps.oddFishOutcome();
}
std::int32_t FishingWorker::finishRound() {
    return RoundSteps{*this}.finish();
}

}  // namespace fr
