// The selling run: a character that stands on the selling map when the
// automation starts walks to the fish buyer, sells every fish of the ten kinds
// its selling panel shows, closes the panel and the buyer's window, and ends.
#pragma once

#include "automation/fishing_worker.h"
#include "platform/platform.h"

namespace fr {

// The whole run, on the window's worker thread; returns when it is done or
// gives up (no buyer dialog). A stop unwinds it (RunStopped).
void sellFish(const WorkerContext& ctx, WindowHandle window, DeviceContext dc);

}  // namespace fr
