/*
 * Drives the game's item bag with keys and the cursor. Alt+E opens or closes it, and a colour-run
 * search for its title strip shows where it stands. openItemBagAtHome and closeItemBag loop until
 * the strip is at home or gone. useItemFromBag wraps a row search and a right click between them,
 * and it counts the click as done only once a message box is dismissed. Key chords hold the shared
 * input lock, cursor work first waits through takeCursor for the worker's queued click threads,
 * and waitForMembers polls and then resets the members' ready flags.
 */
#include "automation/item_bag.h"

#include <mutex>

#include "automation/fishing_worker.h"
#include "automation/run_loop.h"
#include "game/cursor_steering.h"
#include "game/embedded_data.h"
#include "game/game_panels.h"
#include "game/input.h"
#include "game/window_keys.h"
#include "platform/resources.h"

namespace fr {

namespace {

// Virtual-key code of the E key, pressed together with Alt as the bag chord.
constexpr int kVkE = 0x45;
// Per-channel colour tolerance that findStrip passes on for every strip search.
constexpr int kStripTolerance = 2;
// The strip's length in pixels; both home checks size their search row by it.
constexpr int kStripWidth = 73;
// Worked: 128 - 50 = 78, 128 + 73 + 50 = 251 and 16 + 1 + 50 = 67; the top stops at 0 because home
// lies only 16 below it.
constexpr Rect kDragSearch{78, 0, 251, 67};  // 50 pixels around home each way, up to the top
constexpr int kUseTolerance = 2;

// The rect's corners go to findColourSequence unchanged; when found, the hit's x and y are the
// strip's first pixel.
RunHit findStrip(Platform& p, DeviceContext dc, const Rect& r) {
    return findColourSequence(p, dc, r.left, r.top, r.right, r.bottom, bagTitleStrip(), kStripTolerance);
}

// Alt+E into the window, only once it really is in the foreground: a refused
// switch presses nothing, and the caller looks at the bag again.
void pressBagChord(Platform& p, GameShared& shared, WindowHandle window, int settleMs) {
    // The lock covers the foreground switch, the settle wait and the chord together, so no other
    // worker's keys land between the switch and the chord.
    std::lock_guard<Lock> hold(shared.inputLock);
    if (!bringToForegroundForKeys(p, window)) return;
    // Opening passes 100 ms here and closing passes 0, so only the opening chord waits after the
    // switch.
    if (settleMs > 0) p.sleep(settleMs);
    pressKeyChord(p, kVkAlt, kVkE);
}

}  // namespace

PixelRun bagTitleStrip() {
    return embedded::bagTitleStrip();
}

BmpTemplate bagItemPicture() {
    return embedded::bagItemBmp();
}

// The search row is one pixel high and starts at home, so only a strip standing exactly at (128,
// 16) counts.
bool isBagAtHome(Platform& p, DeviceContext dc) {
    return findStrip(p, dc, Rect{kBagHome.x, kBagHome.y, kBagHome.x + kStripWidth, kBagHome.y + 1}).found;
}

// The row is grown by one pixel on every side (x 127 to 202, y 15 to 18), so a strip one pixel off
// home still counts as shown.
bool isBagShown(Platform& p, DeviceContext dc) {
    return findStrip(p, dc, Rect{kBagHome.x - 1, kBagHome.y - 1, kBagHome.x + kStripWidth + 1, kBagHome.y + 2}).found;
}

void openItemBagAtHome(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc) {
    for (;;) {
        if (isBagAtHome(p, dc)) return;
        sendMouseMessage(p, window, p.randomBetween(400, 640), p.randomBetween(0, 480), MouseMessageKind::Move);
        pressBagChord(p, shared, window, 100);
        bool atHome = false;
        // Up to 10 looks 100 ms apart, about one second for the chord to bring the bag up at home.
        for (int i = 0; i < 10 && !atHome; ++i) {
            atHome = isBagAtHome(p, dc);
            if (!atHome) p.sleep(100);
        }
        if (atHome) return;
        // Drag by a grip r pixels left of the strip's start, to r left of home.
        for (;;) {
            const RunHit hit = findStrip(p, dc, kDragSearch);
            if (!hit.found) break;  // closed meanwhile: press Alt+E again
            // An exact hit on home ends the drag; any other hit is dragged and then searched for
            // again.
            if (hit.x == kBagHome.x && hit.y == kBagHome.y) return;
            // Worked: strip found at (100, 30) with r = 25. The grip is (75, 30) and the drop is
            // (103, 16), so the strip moves by (28, -14) and starts at (128, 16).
            const int r = p.randomBetween(20, 30);
            const auto signature = shared.cursorSignature.bytes();
            int x = hit.x - r;
            int y = hit.y;
            // The drag is made only when the cursor reached the grip; otherwise the loop waits and
            // searches again.
            if (moveCursorTo(p, signature, window, dc, x, y, false)) {
                x = kBagHome.x - r;
                y = kBagHome.y;
                // The lambda captures x and y by reference, and they are reassigned just above, so
                // the drag moves to the drop point and not back to the grip.
                dragAtCursor(p, window, [&] { moveCursorTo(p, signature, window, dc, x, y, false); });
            }
            p.sleep(100);
        }
    }
}

// Alt+E toggles the bag, so each pass presses once and then watches for up to one second before
// pressing again.
void closeItemBag(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc) {
    for (;;) {
        if (!isBagShown(p, dc)) return;
        pressBagChord(p, shared, window, 0);
        for (int i = 0; i < 10; ++i) {
            if (!isBagShown(p, dc)) return;
            p.sleep(100);
        }
    }
}

// Row k's top is 199 + 51(k - 1), so rows 1 to 5 start at y 199, 250, 301, 352 and 403. The first
// row holding the item wins, and a miss on every row costs 500 ms.
std::optional<Point> findBagItem(Platform& p, DeviceContext dc, int tolerance) {
    for (int k = 1; k <= kBagRows; ++k) {
        const int top = bagRowTop(k);
        int x = 0;
        int y = 0;
        if (findBitmap(p, dc, 27, top, 280, top + 49, bagItemPicture(), tolerance, x, y)) return Point{x, y};
        p.sleep(100);
    }
    return std::nullopt;
}

bool steerOntoBagItem(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc, Point item) {
    return moveCursorIntoBox(p, shared.cursorSignature.bytes(), window, dc, item.x + 14, item.y + 1, 15, 15);
}

bool bagItemShownPoints(Platform& p, DeviceContext dc, Point item) {
    return pixelMatches(p, dc, item.x, item.y, 16, 84, 96) ||
           pixelMatches(p, dc, item.x + 13, item.y - 17, 88, 184, 184) ||
           pixelMatches(p, dc, item.x + 31, item.y, 40, 60, 184);
}

void soundTroubleAlarm(Platform& p) {
    p.playSoundLoop(embeddedResource("ALARM_WAV"));
    p.beep(555, 200);
}

// Members are the entries after teamIndex, taken in order until the first empty title.
TeamWait waitForMembers(Platform& p, AutomationState& state, std::int32_t teamIndex) {
    // One start for the whole wait: if member 2 took 50 s, member 3 has only 10 s left.
    const std::uint32_t start = p.tickCount();
    for (std::size_t i = static_cast<std::size_t>(teamIndex) + 1;
         i <= state.teamReadyFlags.size() && i <= state.teamTitleList.size() && !state.teamTitleList.at(i).empty();
         ++i) {
        auto& flag = state.teamReadyFlags.at(i);
        while (flag.load() == 0) {
            p.sleep(100);
            // tickPassed compares against the start, so polling goes on every 100 ms until the
            // limit is passed.
            if (!tickPassed(p.tickCount(), start, kTeamWaitLimitMs)) continue;
            // The setting is read at the moment of timeout, so ticking it during the wait still
            // takes effect.
            if (state.settings.stopOnTrouble.load()) {
                soundTroubleAlarm(p);
                return TeamWait::Stop;
            }
            break;  // given up on this member
        }
        // The flag is cleared whether the member was ready or was given up, so the next wait needs
        // a fresh signal.
        flag.store(0);
    }
    return TeamWait::Continue;
}

// Returns 0 when no item was found (the bag is closed again), and 1 once a use was confirmed and
// the bag closed.
std::int32_t FishingWorker::useItemFromBag() {
    Platform& p = platform();
    AutomationState& state = context().state;
    takeCursor();  // the bag is opened, dragged and clicked by the cursor
    openItemBagAtHome(p, state, gameWindow, gameDc);
    const std::optional<Point> item = findBagItem(p, gameDc, kUseTolerance);
    if (!item) {
        closeItemBag(p, state, gameWindow, gameDc);
        return 0;
    }
    // This loop has no bound. Each pass steers, right-clicks when the steering succeeded, and then
    // waits up to one second for a message box.
    for (bool used = false; !used;) {
        // A steering that failed is followed by no click; the checks still run.
        if (steerOntoBagItem(p, state, gameWindow, gameDc, *item))
            lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::RightClick);
        for (int i = 0; i < 10 && !used; ++i) {
            // The use counts as made only when dismissMessageBoxes returns exactly 1.
            used = dismissMessageBoxes(p, state, gameWindow, gameDc) == 1;
            if (!used) p.sleep(100);
        }
    }
    closeItemBag(p, state, gameWindow, gameDc);
    return 1;
}

}  // namespace fr
