// The team comes together: the leader's preparation (the bag item, the route
// NPC, the wait for the members, the walk back, the item again until the
// fishing panel shows) and the regroup of leader and members.
#include <optional>
#include <string>

#include "automation/async_message.h"
#include "automation/automation_texts.h"
#include "automation/fishing_worker.h"
#include "automation/item_bag.h"
#include "automation/route_npc.h"
#include "game/bitmap_search.h"
#include "game/cursor_steering.h"
#include "game/game_panels.h"
#include "game/game_windows.h"
#include "game/input.h"

namespace fr {

namespace {

// The member's sign that its leader has left the team: the first two points
// match and the third does not.
bool leaderLeftTeam(Platform& p, DeviceContext dc) {
    return pixelMatches(p, dc, 420, 35, 200, 236, 240) && pixelMatches(p, dc, 421, 35, 72, 108, 32) &&
           !pixelMatches(p, dc, 414, 36, 224, 252, 248);
}

}  // namespace

void FishingWorker::rightClickBagItem(Point item, bool memberBox) {
    Platform& p = platform();
    AutomationState& state = context().state;
    // The member steers into a narrow box at a random x right of the item,
    // the leader into a wide one around it.
    const bool steered = memberBox ? moveCursorIntoBox(p, state.cursorSignature.bytes(), gameWindow, gameDc,
                                                       p.randomBetween(item.x + 9, item.x + 19), item.y + 1, 5, 10)
                                   : steerOntoBagItem(p, state, gameWindow, gameDc, item);
    if (steered) lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::RightClick);
}

void FishingWorker::useBagItemFound(Point item, bool memberBox) {
    Platform& p = platform();
    AutomationState& state = context().state;
    rightClickBagItem(item, memberBox);
    if (firstStepDone == 0) {
        // The first use: the game may answer with boxes; right-click again
        // (without steering) after each check that found none, twice.
        p.sleep(200);
        for (int k = 0; k < 2; ++k) {
            if (dismissMessageBoxes(p, state, gameWindow, gameDc) == 0) {
                lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::RightClick);
                p.sleep(200);
            }
        }
        return;
    }
    // Later uses: until the item no longer shows, ten checks per click.
    for (;;) {
        for (int k = 0; k < 10; ++k) {
            if (!bagItemShownPoints(p, gameDc, item)) return;
            p.sleep(100);
        }
        rightClickBagItem(item, memberBox);
    }
}

void FishingWorker::clearTeamFlags() {
    AutomationState& state = context().state;
    const std::size_t n = state.teamTitleList.size();
    for (auto i = static_cast<std::size_t>(teamIndex); i >= 1 && i <= n && i <= state.teamReadyFlags.size(); ++i) {
        if (i != static_cast<std::size_t>(teamIndex) && state.teamTitleList.at(i).empty()) break;
        state.teamReadyFlags.at(i).store(0);
    }
}

std::int32_t FishingWorker::leaderPrepareFishing(std::int32_t mapId) {
    Platform& p = platform();
    AutomationState& state = context().state;
    if (findFishingPanel(p, gameDc, viewTop, panelTop)) {
        // Fishing goes on: the flag that called the regroup must not stay up,
        // or every member would regroup on every round.
        clearTeamFlags();
        return locateOwnColumn();
    }
    takeCursor();  // the bag, the walks and the item's clicks all move the cursor
    p.sleep(100);
    openItemBagAtHome(p, state, gameWindow, gameDc);
    bool stillShown = false;
    if (const std::optional<Point> item = findBagItem(p, gameDc, 3)) {
        useBagItemFound(*item, false);
        p.sleep(800);
        stillShown = bagItemShownPoints(p, gameDc, *item);
        p.sleep(50);
    }
    closeItemBag(p, state, gameWindow, gameDc);

    const bool routeA = mapId == 9;
    if (!stillShown) {
        if (routeA)
            walkToNpcAAndTalk(p, state, gameWindow, gameDc);
        else
            walkToNpcBAndTalk(p, state, gameWindow, gameDc);
        if (waitForMembers(p, state, teamIndex) == TeamWait::Stop) return 0;
    }
    if (routeA)
        walkBackA(p, state, gameWindow, gameDc);
    else
        walkBackB(p, state, gameWindow, gameDc);
    clearTeamFlags();

    openItemBagAtHome(p, state, gameWindow, gameDc);
    if (const std::optional<Point> item = findBagItem(p, gameDc, 3))
        steerOntoBagItem(p, state, gameWindow, gameDc, *item);
    do {
        lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::RightClick);
        p.sleep(1000);
    } while (!findFishingPanel(p, gameDc, viewTop, panelTop));
    closeItemBag(p, state, gameWindow, gameDc);
    return locateOwnColumn();
}

std::int32_t FishingWorker::syncTeam() {
    Platform& p = platform();
    AutomationState& state = context().state;
    // A regroup can end a round whose presses are still steering.
    takeCursor();
    const auto own = static_cast<std::size_t>(teamIndex);
    const auto raiseOwnFlag = [&] {
        if (own >= 1 && own <= state.teamReadyFlags.size()) state.teamReadyFlags.at(own).store(1);
    };

    if (columnX == 12) {
        // The leader calls the regroup.
        raiseOwnFlag();
        const auto signature = state.cursorSignature.bytes();
        int x = 600;
        int y = viewTop - 15;
        if (moveCursorTo(p, signature, gameWindow, gameDc, x, y, true)) {
            sendMouseMessage(p, gameWindow, x + 23, y, MouseMessageKind::Move);
            p.sleep(100);
            clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
            p.sleep(100);
        }
        if (moveCursorIntoBox(p, signature, gameWindow, gameDc, 271, viewTop + 268, 15, 6))
            clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
        p.sleep(500);
        if (waitForMembers(p, state, teamIndex) == TeamWait::Stop) return 0;
        return leaderPrepareFishing(fishingMapId);
    }

    // A member: the bag item, then report ready.
    openItemBagAtHome(p, state, gameWindow, gameDc);
    if (const std::optional<Point> item = findBagItem(p, gameDc, 2)) {
        useBagItemFound(*item, true);
        sendMouseMessage(p, gameWindow, p.randomBetween(40, 600), p.randomBetween(400, 450), MouseMessageKind::Move);
    }
    raiseOwnFlag();
    p.sleep(500);

    // Watch for the leader leaving, the route NPC's dialog, or the fishing panel.
    bool answeredRoute = false;
    while (!answeredRoute) {
        if (leaderLeftTeam(p, gameDc)) {
            const std::string text = std::string(automation_texts::kLeaderLeftBefore) +
                                     roleNameFromTitle(p, gameWindow) + automation_texts::kLeaderLeftAfter;
            // Up between two of the other workers' key chords, not in one, and
            // over its own window.
            state.inputLock.lock();
            p.showMessageBoxUnlocking(text, automation_texts::kInfoCaption, kMbTaskModal, state.inputLock, gameWindow);
            return 0;
        }
        p.sleep(100);
        if (isOptionDialogShown(p, gameDc)) {
            if (isRouteNpcDialog(p, gameDc) == 1) {
                clickDialogOptionUntilClosed(p, state, gameWindow, gameDc);
                raiseOwnFlag();
                answeredRoute = true;
                continue;
            }
            chooseDialogOption(p, state, gameWindow, gameDc, 1);
        }
        p.sleep(100);
        if (findFishingPanel(p, gameDc, viewTop, panelTop)) {
            if (useItemFromBag() == 0 && state.settings.stopOnTrouble.load()) soundTroubleAlarm(p);
            return locateOwnColumn();
        }
        p.sleep(100);
    }

    // After the route NPC's dialog: wait for the fishing panel, then the item.
    sendMouseMessage(p, gameWindow, 0, 0, MouseMessageKind::Move);
    p.sleep(500);
    for (;;) {
        if (findFishingPanel(p, gameDc, viewTop, panelTop)) {
            if (const std::optional<Point> item = findBagItem(p, gameDc, 3)) {
                if (steerOntoBagItem(p, state, gameWindow, gameDc, *item)) {
                    for (int k = 0; k < 3; ++k)
                        lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::RightClick);
                }
                p.sleep(1000);
            }
            closeItemBag(p, state, gameWindow, gameDc);
            return locateOwnColumn();
        }
        p.sleep(100);
        if (isOptionDialogShown(p, gameDc)) {
            sendMouseMessage(p, gameWindow, 300, 300, MouseMessageKind::Move);
            p.sleep(100);
            lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::LeftClick);
        }
        p.sleep(100);
    }
}

}  // namespace fr
