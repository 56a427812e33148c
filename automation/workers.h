// The worker threads' lives on the run's lists: how a worker that ends by
// itself gives its window and its entries back, and how the stop ends every
// worker and gives back what the ended ones still held. A worker ended by the
// stop unwinds without its own release; the stop makes it once every thread
// of the run has ended, so each device context is released exactly once and
// no thread waits for a lock that the stopping thread holds.
#pragma once

#include <cstdint>
#include <functional>

#include "automation/automation_state.h"
#include "platform/platform.h"

namespace fr {

// The value a running worker's workerThreadList entry holds (0: ended).
inline constexpr std::uintptr_t kWorkerRunning = 1;

// A worker that ended by itself: joins its own short-lived threads, puts its
// window back on the screen (not topmost, enabled) under inputLock, as leaving
// the topmost band activates the window, has enableSlots enable the
// team slots of the window (the caller posts this to the user-interface thread,
// never calls into it), then, within one hold of workerListLock, releases the
// window's device context and sets the worker's list entries to 0.
void finishWorkerOnItsOwn(Platform& p, AutomationState& state, std::int32_t workerIndex,
                          const std::function<void(WindowHandle)>& enableSlots);

// Ends every worker of the run and empties gameWindowList and
// workerThreadList: the run is stopped and joined without workerListLock
// held; then, under the lock, the device contexts of the workers the stop
// ended are released. One 555 Hz, 150 ms beep when any worker had been started
// since the last stop. Gives whether a worker had been started.
bool stopWorkerThreads(Platform& p, AutomationState& state);

}  // namespace fr
