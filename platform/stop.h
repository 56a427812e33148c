// Cooperative stopping of a run. Every thread of a run (workers, click
// threads) is bound to the run's StopSource; every wait of the platform checks
// it and throws RunStopped, so the thread unwinds through its destructors and
// releases whatever locks and keys it holds. The user-interface thread is bound
// to no run, so its waits are never cut short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace fr {

// Thrown by a wait whose run has been stopped; caught only at a thread's top.
struct RunStopped {};

class StopSource {
public:
    StopSource();

    void requestStop();
    bool stopRequested() const;

    // Waits up to ms milliseconds of real time; false when stopped (at once
    // if the stop came earlier), true when the time ran out.
    bool waitFor(std::chrono::milliseconds ms) const;

private:
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable wake;
        bool stopped = false;
    };
    std::shared_ptr<State> state_;
};

// The calling thread's run, or nullptr outside any run.
const StopSource* currentRun();

// Binds the calling thread to a run for the scope's lifetime.
class RunBinding {
public:
    explicit RunBinding(const StopSource& run);
    ~RunBinding();
    RunBinding(const RunBinding&) = delete;
    RunBinding& operator=(const RunBinding&) = delete;

private:
    const StopSource* previous_;
};

// Throws RunStopped when the calling thread's run has been stopped; polls call
// it between looks at the screen.
void throwIfStopped();

}  // namespace fr
