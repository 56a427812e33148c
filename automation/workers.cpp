/*
 * Gives back a worker's window and device context, either for one worker that ended by itself or
 * for every worker at the stop. Both paths swap each device-context entry to 0 under
 * workerListLock before releasing it, so whichever path reaches an entry first releases it and the
 * other then finds 0.
 */
#include "automation/workers.h"

#include <mutex>

#include "game/game_windows.h"

namespace fr {

void finishWorkerOnItsOwn(Platform& p, AutomationState& state, std::int32_t workerIndex,
                          const std::function<void(WindowHandle)>& enableSlots) {
    if (state.run) state.run->joinWorkerThreads(workerIndex);
    const auto i = static_cast<std::size_t>(workerIndex);
    // The lists are indexed from 1 to their size; any other index returns with nothing released.
    if (i < 1 || i > state.gameWindowList.size()) return;
    WindowHandle window = 0;
    {
        std::lock_guard<Lock> hold(state.workerListLock);
        window = state.gameWindowList.at(i).load();
    }
    if (window != 0) {
        {
            // Leaving the topmost band activates the window, so the whole
            // release, its one change of band included, falls between two of
            // the other workers' key chords: their keys never reach it.
            std::lock_guard<Lock> input(state.inputLock);
            bringWindowOnScreen(p, window);
        }
        if (enableSlots) enableSlots(window);
    }
    std::lock_guard<Lock> hold(state.workerListLock);
    // Swapped to 0 so a later stop finds nothing left to release for this worker.
    const DeviceContext dc = state.windowDcList.at(i).exchange(0);
    if (dc != 0) p.releaseWindowDc(window, dc);
    state.gameWindowList.at(i).store(0);
    state.workerThreadList.at(i).store(0);
}

bool stopWorkerThreads(Platform& p, AutomationState& state) {
    // Taken before the lists are cleared below.
    const bool anyStarted = state.workerThreadList.size() > 0;
    if (state.run) {
        state.run->stop();
        state.run.reset();
    }
    {
        std::lock_guard<Lock> hold(state.workerListLock);
        const std::size_t n = state.workerThreadList.size();
        for (std::size_t i = 1; i <= n; ++i) {
            // A 0 entry is a worker that already gave back its own entries.
            if (state.workerThreadList.at(i).exchange(0) == 0) continue;
            // windowDcList may be shorter than workerThreadList; past its end there is nothing to
            // release.
            const DeviceContext dc = i <= state.windowDcList.size() ? state.windowDcList.at(i).exchange(0) : 0;
            if (dc != 0) p.releaseWindowDc(state.gameWindowList.at(i).load(), dc);
        }
        state.workerThreadList.clear();
        state.gameWindowList.clear();
    }
    if (anyStarted) p.beep(555, 150);
    return anyStarted;
}

}  // namespace fr
