/*
 * Opens the map overlay and pulls it to its standard place, closes it, waits for the character to
 * stand still, and aims the cursor one walking step away. Each known map has an entry with an
 * anchor, a colour strip that starts there when the overlay is in place, and two sets of signature
 * points that tell whether it is shown. openMapOverlay alternates an opening (a click on the map
 * button or Tab) with drags that move the strip back onto its anchor, steering with the shared
 * cursor signature. Keys go through pressTab, which holds state.inputLock.
 */
#include "game/map_overlay.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "game/cursor_steering.h"
#include "game/input.h"
#include "game/window_keys.h"

namespace fr {

namespace {

constexpr int kStripTolerance = 2;
// How far from the anchor, in each direction, the strip is still searched for when the overlay is
// open but out of place.
constexpr int kDragReach = 50;

// The game's own drawing of the three overlays that walking uses.
constexpr std::array<MapOverlayEntry, 3> kEntries{{
    {1,
     {46, 100},
     {176, 208, 216, 16, 40, 24, 16, 40, 24, 16, 52, 24, 16, 100, 48,  32, 132,
      56,  24,  52,  32, 32, 40, 32, 16, 40, 24, 0,  36, 8,  16,  100, 48},
     {{{60, 120, 16, 48, 104}, {65, 120, 32, 96, 160}, {70, 120, 24, 52, 32}}},
     {{{60, 315, 104, 116, 112}, {65, 315, 136, 156, 168}, {70, 315, 120, 140, 144}}}},
    {5,
     {214, 100},
     {168, 204, 216, 40, 116, 64, 40, 84, 64, 48, 132, 88, 48,  132, 88,  40, 84,
      64,  48,  84,  32, 72,  96, 0,  32, 68, 0,  32,  76, 112, 72,  168, 200},
     {{{225, 104, 80, 184, 208}, {233, 104, 104, 196, 216}, {221, 110, 16, 40, 0}}},
     {{{406, 114, 24, 104, 144}, {412, 117, 0, 16, 56}, {418, 123, 32, 84, 16}}}},
    {9,
     {114, 375},
     {112, 176, 176, 168, 176, 0,   168, 148, 0,   168, 176, 0,   184, 192, 0,   184, 192,
      0,   168, 148, 0,   144, 144, 0,   168, 176, 0,   168, 176, 0,   168, 176, 0},
     {{{179, 103, 72, 172, 72}, {181, 107, 72, 136, 168}, {182, 109, 8, 72, 16}}},
     {{{515, 105, 40, 180, 64}, {509, 104, 24, 96, 24}, {513, 105, 240, 16, 0}}}},
}};

// Tab under inputLock, only into the game window; the hold lasts until 100 ms
// after the key so no other window's keys fall between the switch and the key.
void pressTab(Platform& p, GameShared& state, WindowHandle window, bool parkOnRightEdge) {
    std::lock_guard<Lock> hold(state.inputLock);
    // When the window cannot be brought forward, no key is pressed, but the lock and the 100 ms
    // wait still apply.
    if (bringToForegroundForKeys(p, window)) {
        keyTap(p, kVkTab);
        if (parkOnRightEdge) sendMouseMessage(p, window, 640, p.randomBetween(0, 480), MouseMessageKind::Move);
    }
    p.sleep(100);
}

void openOnce(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, int method) {
    if (method == kInputMouse) {
        // The click lands where the game's cursor stands: none where it was not steered.
        if (moveCursorIntoBox(p, state.cursorSignature.bytes(), window, dc, kMapButton.x, kMapButton.y, 3, 3))
            clickAtCursor(p, window, MouseMessageKind::LeftClick);
        // After a mouse opening, clicked or not, the cursor is moved by message to a random point
        // on the client's bottom edge.
        sendMouseMessage(p, window, p.randomBetween(0, 640), 480, MouseMessageKind::Move);
    } else {
        pressTab(p, state, window, true);
    }
}

}  // namespace

const MapOverlayEntry* mapOverlayEntry(MapId map) {
    // Linear search of the three entries; the first with an equal map id is returned.
    for (const MapOverlayEntry& e : kEntries)
        if (e.map == map) return &e;
    return nullptr;
}

int isMapOverlayShown(Platform& p, DeviceContext dc, MapId map) {
    const MapOverlayEntry* e = mapOverlayEntry(map);
    if (e == nullptr) return 0;
    // The || stops at the first match, so shown2 is read only when shown1 does not match.
    return signatureMatches(p, dc, e->shown1) || signatureMatches(p, dc, e->shown2) ? 1 : 0;
}

void openMapOverlay(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, MapId map,
                    std::int32_t inputMethod) {
    if (isMapOverlayShown(p, dc, map) == 1) return;
    const MapOverlayEntry* e = mapOverlayEntry(map);
    if (e == nullptr) return;
    const Point a = e->anchor;
    const PixelRun strip(e->strip);

    // The method is drawn once per call, so every reopening below uses the same one; after the
    // draw, any value but kInputMouse means Tab, so 7 becomes the keyboard.
    int method = inputMethod;
    if (method == kInputRandom) method = p.randomBetween(1, 2);
    if (method != kInputMouse) method = kInputKeyboard;

    for (;;) {
        openOnce(p, state, window, dc, method);
        // About one second of checks, 100 ms apart, for the strip on its anchor row before it is
        // searched for further away.
        for (int i = 0; i < 10; ++i) {
            if (findColourSequence(p, dc, a.x, a.y, a.x + kOverlayStripPixels, a.y + 1, strip, kStripTolerance).found)
                return;
            p.sleep(100);
        }
        for (;;) {
            const RunHit hit =
                findColourSequence(p, dc, a.x - kDragReach, a.y - kDragReach, a.x + kOverlayStripPixels + kDragReach,
                                   a.y + 1 + kDragReach, strip, kStripTolerance);
            if (!hit.found) break;  // open it again with the same method
            // Only an exact hit at the anchor ends the call; one pixel off means another drag.
            if (hit.x == a.x && hit.y == a.y) return;
            // The drag grabs the overlay r pixels left of the found strip and drops it r pixels
            // left of the anchor, so the overlay moves by the strip's distance from the anchor.
            // E.g. hit (60, 110), anchor (46, 100), r = 8: grab at (52, 110), drop at (38, 100), a
            // shift of (-14, -10).
            const int r = p.randomBetween(5, 12);
            const auto signature = state.cursorSignature.bytes();
            int fx = hit.x - r;
            int fy = hit.y;
            // If the cursor cannot be steered to the grab point, no button is pressed and the
            // strip is simply searched for again.
            if (moveCursorTo(p, signature, window, dc, fx, fy, false)) {
                int tx = a.x - r;
                int ty = a.y;
                // Released even where this steering failed: a held button is
                // worse than a drag that ends short, which the next look sees.
                dragAtCursor(p, window, [&] { moveCursorTo(p, signature, window, dc, tx, ty, false); });
            }
            // Runs after every attempt, dragged or not, before the next search.
            sendMouseMessage(p, window, p.randomBetween(0, 640), 480, MouseMessageKind::Move);
            p.sleep(100);
        }
    }
}

void closeMapOverlay(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, MapId map) {
    for (;;) {
        // Checked before each Tab, so an overlay that is already closed gets no key, and one still
        // shown after a second of checks gets Tab again.
        if (isMapOverlayShown(p, dc, map) != 1) return;
        pressTab(p, state, window, false);
        for (int i = 0; i < 10; ++i) {
            if (isMapOverlayShown(p, dc, map) == 0) return;
            p.sleep(100);
        }
    }
}

void waitUntilStopped(Platform& p, DeviceContext dc) {
    int px = 0;
    int py = 0;
    int qx = 0;
    int qy = 0;
    // The first reading's success is not checked; only later readings end the wait on failure.
    readMapCoordinates(p, dc, &px, &py);
    p.sleep(500);
    for (;;) {
        if (readMapCoordinates(p, dc, &qx, &qy) == 0) return;
        // Two equal readings need a third 500 ms later. E.g. readings 10, 12, 12, 12 at 0, 500,
        // 1000 and 1500 ms: 12 differs from 10 and becomes the reference, then the next two equal
        // it and the call returns.
        if (qx == px && qy == py) {
            p.sleep(500);
            readMapCoordinates(p, dc, &qx, &qy);
            if (qx == px && qy == py) return;
        }
        // After a failed confirmation, the latest reading becomes the new reference.
        px = qx;
        py = qy;
        p.sleep(500);
    }
}

Point walkingStepPoint(int currentX, int currentY, int targetX, int targetY, int offsetX, int offsetY) {
    // A step covers at most 14 map units across and 9 up or down, and screen y grows downward, so
    // a positive dy raises the point. E.g. from (100, 50) towards (130, 70): dx 14, dy 9, point
    // (600, 60). A dx of -11 becomes -12 only when dy was clamped from above 9: towards (89, 70)
    // the point is (80, 60).
    int dx = std::clamp(targetX - currentX, -14, 14);
    int dy = targetY - currentY;
    if (dy > 9) {
        dy = 9;
        if (dx == -11) dx = -12;
    } else if (dy < -9) {
        dy = -9;
    }
    // The offsets are added after scaling, so they are client pixels, not map units.
    return Point{kCharacterPoint.x + kPixelsPerMapUnit * dx + offsetX,
                 kCharacterPoint.y - kPixelsPerMapUnit * dy + offsetY};
}

bool stepTowardsMapPoint(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, int currentX,
                         int currentY, int targetX, int targetY, int offsetX, int offsetY) {
    Point point = walkingStepPoint(currentX, currentY, targetX, targetY, offsetX, offsetY);
    return moveCursorTo(p, state.cursorSignature.bytes(), window, dc, point.x, point.y, false);
}

}  // namespace fr
