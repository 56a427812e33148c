// Runs a worker's operation on a worker thread of a run while the test thread
// lets the fake clock go, so that an operation that never ends (two steerers
// fighting over one cursor) fails the test instead of hanging it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "automation/run.h"
#include "platform/platform.h"

namespace fr::test {

// True when body ended within limitMs of the platform's clock. The run is
// stopped either way, which ends every thread it still has.
inline bool runBounded(Platform& p, AutomationRun& run, std::int32_t workerIndex, std::function<void()> body,
                       std::uint32_t limitMs) {
    std::atomic<bool> done{false};
    if (!run.startWorker(workerIndex, [&] {
            body();
            done.store(true);
        }))
        return false;
    const std::uint32_t start = p.tickCount();
    while (!done.load() && p.tickCount() - start < limitMs) p.sleep(100);
    run.stop();
    return done.load();
}

}  // namespace fr::test
