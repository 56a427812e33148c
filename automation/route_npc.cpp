/*
 * Walks the leader to a route NPC by clicking map-overlay points, finds the NPC on screen and
 * answers its dialog, and walks back the same way. Map coordinates are read again after every
 * walk, so a steer that failed or a walk that fell short just leads to another walk. The search
 * for the NPC uses colour runs inside a rectangle that is shifted by how far the character stands
 * from the route's reference point. Keys and locked clicks go through state.inputLock, and cursor
 * steering uses state.cursorSignature.
 */
#include "automation/route_npc.h"

#include <mutex>

#include "game/cursor_steering.h"
#include "game/game_panels.h"
#include "game/input.h"
#include "game/map_overlay.h"
#include "game/window_keys.h"

namespace fr {

namespace {

using Bgr = std::uint8_t;

constexpr Bgr kRunA1[] = {8, 20, 24, 104, 100, 72, 104, 100, 72, 104, 100, 72, 104, 100, 72, 104, 100, 72};
constexpr Bgr kRunA2[] = {16, 28, 32, 16, 32, 32, 16, 32, 32, 8, 16, 16, 8, 12, 16};
constexpr Bgr kRunA3[] = {32, 80, 72, 32, 88, 88, 32, 80, 72, 24, 68, 64, 24, 52, 56};
constexpr Bgr kRunA4[] = {24, 52, 56, 24, 52, 48, 24, 52, 48, 16, 32, 32, 16, 32, 32, 8, 32, 40};
constexpr Bgr kRunA5[] = {112, 204, 240, 96, 200, 240, 96, 200, 240, 88, 188, 240, 88, 188, 240};
constexpr Bgr kRunA6[] = {72, 172, 240, 72, 172, 240, 72, 184, 240, 72, 184, 240, 72, 184, 240};
constexpr Bgr kRunA7[] = {40, 84, 112, 40, 84, 112, 40, 84, 112, 40, 84, 112};

constexpr Bgr kRunB1[] = {40, 60, 72, 40, 60, 80, 48, 76, 88, 48, 76, 88, 40, 60, 72};
constexpr Bgr kRunB2[] = {104, 100, 72, 104, 104, 88, 96, 88, 64, 80, 72, 48};
constexpr Bgr kRunB3[] = {72, 168, 160, 56, 148, 144, 56, 148, 144};
constexpr Bgr kRunB4[] = {152, 236, 240, 152, 236, 240, 152, 236, 240, 152, 236, 240};
constexpr Bgr kRunB5[] = {240, 248, 184, 240, 248, 184, 240, 248, 184, 240, 248, 184, 240, 248, 184, 240, 248, 184};

// Pair 1, then pair 2: the first point, then the second.
constexpr std::array<std::array<SignaturePoint, 2>, 2> kRouteDialogPairs{{
    {{{90, 210, 120, 148, 128}, {90, 215, 56, 76, 96}}},
    {{{160, 210, 104, 124, 160}, {160, 215, 104, 112, 128}}},
}};

constexpr Point kCursorPark{640, 480};

// x and y are left unchanged when the read fails, so callers keep the last good reading. Before
// the first good read they keep their initial (0, 0).
void readCoordinatesInto(Platform& p, DeviceContext dc, int& x, int& y) {
    int rx = 0;
    int ry = 0;
    if (readMapCoordinates(p, dc, &rx, &ry) == 1) {
        x = rx;
        y = ry;
    }
}

enum class WalkTail { TowardsNpc, Back };

// One walk: the overlay opened by the input method of the moment, one click on
// the overlay point, the overlay closed, then the route's tail.
void walkByOverlay(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc, const RouteNpc& route,
                   Point at, WalkTail tail) {
    openMapOverlay(p, state, window, dc, route.map, state.settings.inputMethod.load());
    int x = at.x;
    int y = at.y;
    // A steering that failed is followed by no click; the caller reads the
    // coordinates and walks again.
    if (moveCursorTo(p, state.cursorSignature.bytes(), window, dc, x, y, false))
        clickAtCursor(p, window, MouseMessageKind::LeftClick);
    closeMapOverlay(p, state, window, dc, route.map);
    // The walk back waits until the character stops, then 1500 ms more. The walk towards the NPC
    // first waits waitBeforeStoppedMs: 500 ms for route A and 0 for route B.
    if (tail == WalkTail::Back) {
        waitUntilStopped(p, dc);
        p.sleep(1500);
        return;
    }
    if (route.waitBeforeStoppedMs > 0) p.sleep(route.waitBeforeStoppedMs);
    waitUntilStopped(p, dc);
}

// The lock is held across the foreground switch, the tap and the 100 ms pause, so no other
// thread's input can come between them. If the window can't be brought forward, no key is sent.
void pressF9(Platform& p, GameShared& state, WindowHandle window) {
    std::lock_guard<Lock> hold(state.inputLock);
    if (!bringToForegroundForKeys(p, window)) return;
    keyTap(p, kVkF9);
    p.sleep(100);
}

}  // namespace

// The routes reach these runs through a span, so the arrays must outlive every RouteNpc.
const std::array<PixelRun, 7> routeNpcRunsA{PixelRun(kRunA1), PixelRun(kRunA2), PixelRun(kRunA3), PixelRun(kRunA4),
                                            PixelRun(kRunA5), PixelRun(kRunA6), PixelRun(kRunA7)};
const std::array<PixelRun, 5> routeNpcRunsB{PixelRun(kRunB1), PixelRun(kRunB2), PixelRun(kRunB3), PixelRun(kRunB4),
                                            PixelRun(kRunB5)};

const RouteNpc kRouteA{kFishingMapA, {188, 192, 60, 68}, {461, 463},           true,          {263, 264},
                       500,          {182, 65},          {365, 170, 450, 290}, routeNpcRunsA, {210, 211, 64, 67},
                       {503, 503},   {257, 262}};
const RouteNpc kRouteB{kFishingMapB,         {91, 93, 106, 111}, {236, 239},       false,      {337, 337}, 0, {92, 107},
                       {335, 105, 420, 230}, routeNpcRunsB,      {63, 65, 87, 88}, {299, 302}, {264, 264}};

// Worked example on route A, reference (182, 65), with the character at (184, 63): dx =
// -2·kPixelsPerMapUnit and dy = -2·kPixelsPerMapUnit. The rectangle moves left and up by that many
// pixels.
Rect routeSearchRect(const RouteNpc& route, int x, int y) {
    const int dx = (route.reference.x - x) * kPixelsPerMapUnit;
    const int dy = (y - route.reference.y) * kPixelsPerMapUnit;
    const Rect& r = route.searchAtReference;
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void walkToNpcAndTalk(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc,
                      const RouteNpc& route) {
    // The counter is drawn once per call, so each walk moves one pixel further along the counted
    // axis. After hi it wraps back to lo.
    OverlayCounter counter(p, route.counter);
    int x = 0;
    int y = 0;
    for (;;) {
        readCoordinatesInto(p, dc, x, y);
        while (!route.talkBox.contains(x, y)) {
            const int counted = counter.advance();
            const int other = p.randomBetween(route.otherAxis.lo, route.otherAxis.hi);
            const Point at = route.counterIsX ? Point{counted, other} : Point{other, counted};
            walkByOverlay(p, state, window, dc, route, at, WalkTail::TowardsNpc);
            readCoordinatesInto(p, dc, x, y);
        }
        // Once inside the talk box: F9, then talk. A result of 1 ends the call, and -1 gets one
        // more talk without walking. Anything else reads the coordinates again, and if the
        // character is still inside the box, F9 is pressed again without a walk.
        pressF9(p, state, window);
        p.sleep(1500);
        std::int32_t r = talkToNpc(p, state, window, dc, route);
        if (r == 1) return;
        if (r == -1 && talkToNpc(p, state, window, dc, route) == 1) return;
    }
}

std::int32_t talkToNpc(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, const RouteNpc& route) {
    int x = 0;
    int y = 0;
    readMapCoordinates(p, dc, &x, &y);
    Rect r = routeSearchRect(route, x, y);
    // The clamp changes the rectangle in place, so only the clamped rectangle is captured.
    clampRegionToClient(r.left, r.top, r.right, r.bottom);
    // The cursor is parked before the capture. It stays out of the captured pixels only when
    // kCursorPark lies outside the rectangle.
    sendMouseMessage(p, window, kCursorPark.x, kCursorPark.y, MouseMessageKind::Move);
    p.sleep(100);
    const RegionCapture capture = captureRegion(p, dc, r.left, r.top, r.right, r.bottom);

    const int n = static_cast<int>(route.runs.size());
    // Every run is tried once from a random start. With n = 5 and s = 3, the order is 3, 4, 0, 1,
    // 2.
    const int s = p.randomBetween(0, n - 1);
    for (int k = 1; k <= n; ++k) {
        const PixelRun run = route.runs[static_cast<std::size_t>((s + k - 1) % n)];
        const RunHit hit = findSignature(capture, run, kRouteRunTolerance);
        // The first run found decides the result: after its click, no other run is tried.
        if (!hit.found) continue;
        int hx = hit.x;
        int hy = hit.y;
        if (moveCursorTo(p, state.cursorSignature.bytes(), window, dc, hx, hy, false))
            clickAtCursor(p, window, MouseMessageKind::LeftClick);
        // The option dialog is awaited for 50 polls of 100 ms, about 5 s. If it is another NPC's
        // dialog, option 1 is chosen to close it, and -1 is returned.
        for (int poll = 0; poll < kRouteTalkPolls; ++poll) {
            if (isOptionDialogShown(p, dc)) {
                if (isRouteNpcDialog(p, dc) == 1) {
                    clickDialogOptionUntilClosed(p, state, window, dc);
                    return 1;
                }
                chooseDialogOption(p, state, window, dc, 1);
                return -1;
            }
            p.sleep(100);
        }
        return -1;
    }
    return 0;
}

void walkBack(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc, const RouteNpc& route) {
    int x = 0;
    int y = 0;
    readCoordinatesInto(p, dc, x, y);
    // Both overlay coordinates are random here; no counter is used.
    while (!route.walkBackBox.contains(x, y)) {
        const Point at{p.randomBetween(route.walkBackX.lo, route.walkBackX.hi),
                       p.randomBetween(route.walkBackY.lo, route.walkBackY.hi)};
        walkByOverlay(p, state, window, dc, route, at, WalkTail::Back);
        readCoordinatesInto(p, dc, x, y);
    }
}

std::int32_t isRouteNpcDialog(Platform& p, DeviceContext dc) {
    // The pairs are tried in order, and a match of both points of either pair is enough.
    for (const auto& pair : kRouteDialogPairs)
        if (signatureMatches(p, dc, pair)) return 1;
    return 0;
}

void clickDialogOptionUntilClosed(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    // The body runs at least once, so one click is attempted even when no dialog is open. It
    // repeats every 1000 ms while any option dialog shows.
    do {
        if (moveCursorIntoBox(p, state.cursorSignature.bytes(), window, dc, kRouteAnswerCentre.x, kRouteAnswerCentre.y,
                              kRouteAnswerHalfWidth, kRouteAnswerHalfHeight))
            lockedClickAtCursor(p, state.inputLock, window, MouseMessageKind::LeftClick);
        p.sleep(1000);
    } while (isOptionDialogShown(p, dc));
}

}  // namespace fr
