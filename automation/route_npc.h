// The leader's walk from the fishing spot to the route NPC of a fishing map,
// the talk with it and the walk back, all by clicks on the map overlay; and
// the route NPC's dialog, which a member's window may show as well. Nothing
// here gives up: every loop ends with the wanted screen state or a stop.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "automation/automation_state.h"
#include "game/maps.h"
#include "game/screen_reading.h"
#include "platform/platform.h"

namespace fr {

// Inclusive ranges of the character's map coordinates.
struct MapBox {
    int left;
    int right;
    int bottom;
    int top;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

// An inclusive range of overlay pixels.
struct PixelSpan {
    int lo;
    int hi;
};

struct RouteNpc {
    MapId map;
    MapBox talkBox;
    // The overlay point towards the NPC: one axis from the counter, the other random.
    PixelSpan counter;
    bool counterIsX;
    PixelSpan otherAxis;
    int waitBeforeStoppedMs;  // between closing the overlay and waitUntilStopped
    Point reference;          // the NPC's reference point in map coordinates
    Rect searchAtReference;   // the search rectangle with the character on the reference point
    std::span<const PixelRun> runs;
    MapBox walkBackBox;
    PixelSpan walkBackX;
    PixelSpan walkBackY;
};

extern const std::array<PixelRun, 7> routeNpcRunsA;
extern const std::array<PixelRun, 5> routeNpcRunsB;
extern const RouteNpc kRouteA;  // map 9
extern const RouteNpc kRouteB;  // map 5

inline constexpr int kRouteTalkPolls = 50;
inline constexpr int kRouteRunTolerance = 2;
inline constexpr Point kRouteAnswerCentre{133, 310};
inline constexpr int kRouteAnswerHalfWidth = 40;
inline constexpr int kRouteAnswerHalfHeight = 4;

// The rectangle searched for the NPC with the character at map (x, y), before clamping.
Rect routeSearchRect(const RouteNpc& route, int x, int y);

// The counter over a route's overlay points: drawn once, advanced before each use.
class OverlayCounter {
public:
    OverlayCounter(Platform& p, PixelSpan span) : span_(span), value_(p.randomBetween(span.lo, span.hi)) {}
    int advance() {
        value_ = value_ >= span_.hi ? span_.lo : value_ + 1;
        return value_;
    }

private:
    PixelSpan span_;
    int value_;
};

void walkToNpcAndTalk(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc,
                      const RouteNpc& route);
inline void walkToNpcAAndTalk(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc) {
    walkToNpcAndTalk(p, state, window, dc, kRouteA);
}
inline void walkToNpcBAndTalk(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc) {
    walkToNpcAndTalk(p, state, window, dc, kRouteB);
}

// 1: the NPC was clicked and its dialog answered; -1: a run was clicked but
// another dialog or none opened; 0: no run found.
std::int32_t talkToNpc(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, const RouteNpc& route);
inline std::int32_t talkToNpcA(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    return talkToNpc(p, state, window, dc, kRouteA);
}
inline std::int32_t talkToNpcB(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    return talkToNpc(p, state, window, dc, kRouteB);
}

void walkBack(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc, const RouteNpc& route);
inline void walkBackA(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc) {
    walkBack(p, state, window, dc, kRouteA);
}
inline void walkBackB(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc) {
    walkBack(p, state, window, dc, kRouteB);
}

// 1 when all points of either pair show, else 0.
std::int32_t isRouteNpcDialog(Platform& p, DeviceContext dc);

// Clicks the route dialog's option until no option dialog shows.
void clickDialogOptionUntilClosed(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc);

}  // namespace fr
