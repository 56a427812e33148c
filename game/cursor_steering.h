// Closed-loop steering of the game's own cursor: a mouse-move message is only
// a request, so each routine moves, looks for the cursor's colour signature
// near the expected place, corrects by the difference and looks again.
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace fr {

// Where the first move goes: a target near an edge is moved 40 pixels inwards.
Point steeringStartPoint(int x, int y);

// No time limit: a steering restarts until the cursor is seen, and only the
// caller's run being stopped ends it (every wait throws RunStopped). Right for
// workers; the user-interface thread, which no stop reaches, gives a limit.
inline constexpr int kSteeringWithoutLimit = 0;

// Puts the game cursor's point within x +- halfWidth, y +- halfHeight (ends
// included). Returns true once the cursor was seen in the box or after its
// third correction. A pass that does not see the cursor (a covered or
// minimised window) sends it to a random place and starts over; with a
// limitMs above 0, no attempt starts once limitMs of the platform's time have
// passed, and false is returned. With an empty signature nothing is sent and
// false is returned: the window's cursor was never measured. A caller clicks
// only after true.
bool moveCursorIntoBox(Platform& p, std::span<const std::uint8_t> signature, WindowHandle window, DeviceContext dc,
                       int x, int y, int halfWidth, int halfHeight, int limitMs = kSteeringWithoutLimit);

// Steers towards the exact point (x, y). With writeBack, x and y receive the
// last mouse point after the final correction (left alone on false).
// Restarts, the limit and the empty signature as above.
bool moveCursorTo(Platform& p, std::span<const std::uint8_t> signature, WindowHandle window, DeviceContext dc, int& x,
                  int& y, bool writeBack, int limitMs = kSteeringWithoutLimit);

}  // namespace fr
