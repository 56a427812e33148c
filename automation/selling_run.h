// The selling run: a character that stands on the selling map when the
// automation starts walks to the fish buyer, sells every fish of the ten kinds
// its selling panel shows, closes the panel and the buyer's window, and ends.
#pragma once

#include "automation/automation_state.h"
#include "automation/fishing_worker.h"
#include "platform/platform.h"

namespace fr {

// The whole run, on the window's worker thread; returns when it is done or
// gives up (no buyer dialog, or a window whose game cursor was never
// measured). A stop unwinds it (RunStopped).
void sellFish(const WorkerContext& ctx, WindowHandle window, DeviceContext dc);

// Walks by the overlay of the selling map until the coordinates show the
// selling spot; gives the coordinates read there.
Point walkToSellingSpot(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc);

}  // namespace fr
