// Putting a driven window on a free 640 x 480 tile. The start places its
// windows from the user-interface thread while a selling run may place its own
// from a worker; both go through here.
#pragma once

#include "automation/fishing_worker.h"
#include "platform/platform.h"

namespace fr {

// placeGameWindow in its tile mode under the state's placementLock, so the
// free tile found is still free when the window moves onto it, and under its
// inputLock, as the placement activates the window. False when the
// game cursor's signature could not be measured on the window.
bool placeOnTile(const WorkerContext& ctx, WindowHandle window, DeviceContext dc);

}  // namespace fr
