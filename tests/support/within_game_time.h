// Runs a routine that has no bound of its own (it repeats until the game
// shows what it waits for) against a simulated game with a limit of fake
// time: a routine that never gets what it waits for ends as a test failure,
// not as a test that hangs.
#pragma once

#include <cstdint>

#include "platform/fake/fake_platform.h"
#include "platform/stop.h"

namespace fr::test {

// Calls body on the calling thread, bound to a run that is stopped once the
// fake clock has moved limitMs on; true when body returned by itself.
template <typename Body>
bool finishesWithin(FakePlatform& platform, std::uint32_t limitMs, Body&& body) {
    StopSource run;
    const std::uint32_t end = platform.tickCount() + limitMs;
    const int listener = platform.onTimeAdvance([run, end](std::uint32_t now) {
        if (static_cast<std::int32_t>(now - end) >= 0) run.requestStop();
    });
    bool finished = true;
    {
        RunBinding bind(run);
        try {
            body();
        } catch (const RunStopped&) {
            finished = false;
        }
    }
    platform.removeTimeListener(listener);
    return finished;
}

}  // namespace fr::test
