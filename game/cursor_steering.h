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

// Puts the game cursor's point within x +- halfWidth, y +- halfHeight (ends
// included). Returns once the cursor was seen in the box or after its third
// correction. A pass that does not see the cursor sends it to a random place
// and starts over, without limit: the caller's run being stopped is what ends
// that (every wait throws RunStopped). With an empty signature nothing is
// sent and false is returned: the window's cursor was never measured.
bool moveCursorIntoBox(Platform& p, std::span<const std::uint8_t> signature, WindowHandle window, DeviceContext dc,
                       int x, int y, int halfWidth, int halfHeight);

// Steers towards the exact point (x, y). With writeBack, x and y receive the
// last mouse point after the final correction. Restarts and the empty
// signature as above.
bool moveCursorTo(Platform& p, std::span<const std::uint8_t> signature, WindowHandle window, DeviceContext dc, int& x,
                  int& y, bool writeBack);

}  // namespace fr
