// The worker's run loop: its place in the team, the leader's preparation or
// the member's regroup, the first message, then the fishing loop that starts
// the round matching each message and watches for what interrupts fishing
// (the hourly regroup, the team's marks, the reward box, the result dialog,
// sudden visitors, flashing fish).
#include "automation/run_loop.h"

#include <array>
#include <mutex>

#include "automation/fishing_worker.h"
#include "game/bitmap_search.h"
#include "game/cursor_steering.h"
#include "game/game_panels.h"
#include "game/input.h"
#include "platform/resources.h"

namespace fr {

namespace {

constexpr std::uint32_t kHourlyRegroupMs = 3600000;
constexpr std::array<int, 5> kColumnXs{12, 139, 266, 393, 520};
constexpr std::array<int, 5> kMemberPortraitX{103, 191, 318, 445, 526};

constexpr SignaturePoint kRightTeamMarkSignature[] = {
    {523, 47, 224, 252, 248}, {524, 47, 48, 120, 56},   {546, 51, 224, 252, 248},
    {569, 47, 48, 120, 56},   {570, 47, 224, 252, 248},
};

using C = MessageChar;

}  // namespace

bool tickPassed(std::uint32_t now, std::uint32_t base, std::uint32_t interval) {
    return static_cast<std::int32_t>(now - base) > static_cast<std::int32_t>(interval);
}

bool flashingFishShown(Platform& p, DeviceContext dc, int column) {
    const int px = kMemberPortraitX[static_cast<std::size_t>(column - 1)];
    const SignaturePoint points[] = {
        {px, 270, 208, 232, 8},
        {px + 1, 275, 240, 248, 240},
        {px + 2, 272, 208, 232, 8},
    };
    return signatureMatches(p, dc, points);
}

bool FishingWorker::cellShows(std::int32_t column, std::int32_t line, MessageChar c) {
    return cellMasksEqual(captureLineCellMask(column, line), context().masks.of(c));
}

bool FishingWorker::lastShows(MessageChar c) const {
    return cellMasksEqual(lastCellMask, context().masks.of(c));
}

bool FishingWorker::firstStep(std::int32_t index, std::int32_t mapId) {
    Platform& p = platform();
    AutomationState& state = context().state;
    workerIndex = index;
    {
        std::lock_guard<Lock> hold(state.workerListLock);
        const auto i = static_cast<std::size_t>(index);
        if (i < 1 || i > state.gameWindowList.size()) return false;
        gameWindow = state.gameWindowList.at(i).load();
        gameDc = state.windowDcList.at(i).load();
    }
    windowTitle = p.windowTitle(gameWindow);

    // The first entry with this title; a worker whose title is not listed
    // ends as a failed first step does.
    teamIndex = 0;
    const std::size_t titles = state.teamTitleList.size();
    for (std::size_t i = 1; i <= titles; ++i) {
        if (state.teamTitleList.at(i) == windowTitle) {
            teamIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (teamIndex == 0) return false;

    std::int32_t result = 0;
    const bool leader = teamIndex == 1 || state.teamTitleList.at(static_cast<std::size_t>(teamIndex - 1)).empty();
    if (leader) {
        columnX = 12;
        result = leaderPrepareFishing(mapId);
        leaderIndex = teamIndex;
    } else {
        leaderIndex = 1;
        for (std::int32_t i = teamIndex - 1; i >= 1; --i) {
            if (state.teamTitleList.at(static_cast<std::size_t>(i)).empty()) {
                leaderIndex = i + 1;
                break;
            }
        }
        result = findFishingPanel(p, gameDc, viewTop, panelTop) ? locateOwnColumn() : syncTeam();
    }
    if (result == 0) return false;
    firstStepDone = 1;
    if (castIfOwnSpotIdle() == 0) useItemFromBag();
    fishingMapId = static_cast<std::uint8_t>(mapId);
    lastCellMask = captureLineCellMask(1, 1);
    return true;
}

// Phase 1: the first message, read in line 1. False when a round ended the worker.
bool FishingWorker::firstMessage(std::int32_t mapId) {
    Platform& p = platform();
    for (;;) {
        p.sleep(10);
        castIfOwnSpotIdle();
        p.sleep(100);
        lastCellMask = captureLineCellMask(1, 1);
        std::int32_t r = 1;
        if (lastShows(C::Good) && cellShows(2, 1, C::Image)) {
            r = roundAfterSeems();
        } else if (lastShows(C::Fish) && cellShows(2, 1, C::Rod)) {
            r = roundAfterRod();
        } else if (lastShows(C::Fish) && cellShows(2, 1, C::Hook)) {
            r = roundAfterHook();
        } else if (lastShows(C::Water) && cellShows(1, 2, C::Still)) {
            r = mapId == 9 ? roundAfterStillWater() : roundAfterStillWater2();
        } else if (lastShows(C::Water) && cellShows(2, 1, C::Surface)) {
            r = roundAfterWaterSurface();
        } else if (lastShows(C::Water)) {
            r = 1;  // water without a round: phase 1 is over all the same
        } else if (lastShows(C::Fish) && cellShows(1, 2, C::Odd)) {
            r = roundAfterOddFish();
        } else if (lastShows(C::Meet) && isOptionDialogShown(p, gameDc)) {
            handleSuddenNpc(1);
        } else if (lastShows(C::Fish) && cellShows(1, 2, C::Below)) {
            r = roundAfterFishBelow();
        } else {
            continue;
        }
        return r != 0;
    }
}

void FishingWorker::rewardBoxAlarm() {
    Platform& p = platform();
    const AlarmMethod method = context().state.settings.alarmMethod.load();
    p.enableWindow(gameWindow, true);
    if (method != AlarmMethod::SpeakerOnly) p.playSoundLoop(embeddedResource("ALARM_WAV"));
    for (;;) {
        p.sleep(100);
        if (findFishingPanel(p, gameDc, viewTop, panelTop)) break;
        p.sleep(100);
        if (method != AlarmMethod::SoundOnly) p.beep(555, 200);
        p.sleep(200);
        if (findFishingPanel(p, gameDc, viewTop, panelTop)) break;
        p.sleep(200);
    }
    p.stopAllSound();
    p.enableWindow(gameWindow, false);
}

void FishingWorker::helpWithFlashingFish() {
    Platform& p = platform();
    const int own = columnX / 127 + 1;
    int column = 0;
    for (int k = 1; k <= 5; ++k) {
        if (k != own && flashingFishShown(p, gameDc, k)) {
            column = k;
            break;
        }
    }
    if (column == 0) return;
    const auto signature = context().state.cursorSignature.bytes();
    const auto steerAndClick = [&](int x, int y, int halfWidth, int halfHeight) {
        if (moveCursorIntoBox(p, signature, gameWindow, gameDc, x, y, halfWidth, halfHeight))
            clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
    };
    // Never waits: every round takes the cursor before it returns, so no panel
    // action of the window is pending between rounds.
    takeCursor();
    if (toggleAState == 2) steerAndClick(600, 80, 1, 6);
    steerAndClick(600, 40, 1, 8);
    const int px = kMemberPortraitX[static_cast<std::size_t>(column - 1)];
    if (moveCursorIntoBox(p, signature, gameWindow, gameDc, px - 1, 276, 8, 8)) {
        for (int k = 0; k < 5; ++k) {
            clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
            p.sleep(500);
        }
    }
    sendMouseMessage(p, gameWindow, 0, 0, MouseMessageKind::Move);
    p.sleep(500);
    // Watch the helped member's message area until its round is over.
    const std::int32_t ownX = columnX;
    columnX = kColumnXs[static_cast<std::size_t>(column - 1)];
    for (;;) {
        lastCellMask = captureLineCellMask(1, 4);
        if (cellMasksEqual(lastCellMask, context().masks.dot) || lastShows(C::Hook) || lastShows(C::Shou)) break;
        p.sleep(100);
    }
    columnX = ownX;
    // The help's click on toggle A changed the real toggle: read it back.
    readPanelStates();
    castIfOwnSpotIdle();
}

void FishingWorker::runFishingLoop(std::int32_t index, std::int32_t mapId) {
    Platform& p = platform();
    AutomationState& state = context().state;
    if (!firstStep(index, mapId)) return;
    if (cellMasksEqual(lastCellMask, context().masks.blank) && !firstMessage(mapId)) return;

    for (;;) {
        // 1: a new round of panel actions.
        beginRound();
        p.sleep(10);
        castIfOwnSpotIdle();
        // 2: the hourly regroup.
        if (tickPassed(p.tickCount(), static_cast<std::uint32_t>(regroupBaseTick), kHourlyRegroupMs) && syncTeam() == 0)
            return;
        // 3: the message in line 4 that begins a round.
        p.sleep(90);
        lastCellMask = captureLineCellMask(1, 4);
        std::int32_t r = 1;
        if (lastShows(C::Good) && cellShows(2, 4, C::Image)) {
            r = roundAfterSeems();
        } else if (lastShows(C::Fish) && cellShows(2, 4, C::Rod)) {
            r = redRodMarksShown(p, gameDc, columnX, viewTop) ? syncTeam() : roundAfterRod();
        } else if (lastShows(C::Le) && cellShows(2, 3, C::Hook)) {
            r = roundAfterHook();
        } else if (lastShows(C::Still) && cellShows(1, 3, C::Water)) {
            r = mapId == 9 ? roundAfterStillWater() : roundAfterStillWater2();
        } else if (lastShows(C::Below) && cellShows(1, 3, C::Fish)) {
            r = roundAfterFishBelow();
        } else if (lastShows(C::Water) && cellShows(2, 4, C::Surface)) {
            r = roundAfterWaterSurface();
        } else if (lastShows(C::Odd) && cellShows(2, 4, C::Strange)) {
            r = roundAfterOddFish();
        }
        if (r == 0) return;
        // 4: a visitor, or the 得 dialog.
        p.sleep(10);
        if (lastShows(C::Meet) && isOptionDialogShown(p, gameDc)) {
            handleSuddenNpc(4);
        } else if (lastShows(C::De) && isOptionDialogShown(p, gameDc)) {
            takeCursor();  // never waits: a round leaves no panel action pending
            sendMouseMessage(p, gameWindow, 300, 300, MouseMessageKind::Move);
            p.sleep(100);
            lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::LeftClick);
        }
        // 5: the team's marks: a regroup, or the reward box.
        p.sleep(10);
        if (signatureMatches(p, gameDc, kTeamMarkSignature)) {
            if (isRegroupMarkerShown(p, gameDc) == 1) {
                if (syncTeam() == 0) return;
            } else {
                rewardBoxAlarm();
            }
        } else if (signatureMatches(p, gameDc, kRightTeamMarkSignature)) {
            if (syncTeam() == 0) return;
        }
        // 6: the result dialog.
        p.sleep(10);
        dismissResultDialog();
        p.sleep(10);
        // 7: help with flashing fish, when the main window asks for it.
        if (state.settings.flashFishHelp.load() > 0) helpWithFlashingFish();
        // 8: an open dialog: a visitor or 发现; else a regroup marker.
        p.sleep(10);
        if (isOptionDialogShown(p, gameDc)) {
            lastCellMask = captureLineCellMask(1, 4);
            if (lastShows(C::Meet)) {
                handleSuddenNpc(4);
            } else if (lastShows(C::Fa) && cellShows(2, 4, C::Xian)) {
                takeCursor();  // never waits: a round leaves no panel action pending
                if (moveCursorIntoBox(p, state.cursorSignature.bytes(), gameWindow, gameDc, 146, 278, 70, 4))
                    lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::LeftClick);
            }
        } else if (isRegroupMarkerShown(p, gameDc) == 1) {
            if (syncTeam() == 0) return;
        }
    }
}

}  // namespace fr
