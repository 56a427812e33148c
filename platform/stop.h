// Cooperative stopping of a run. Every thread of a run (workers, click
// threads) is bound to the run's StopSource; every wait of the platform checks
// it and throws RunStopped, so the thread unwinds through its destructors and
// releases whatever locks and keys it holds. The user-interface thread is bound
// to no run, so its waits are never cut short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace fr {

// Thrown by a wait whose run has been stopped; caught only at a thread's top.
struct RunStopped {};

// A handle to one run's stop state; copies share it, so a thread that holds a
// copy never dangles, whatever becomes of the object that made the run.
class StopSource {
public:
    StopSource();

    void requestStop() const;
    bool stopRequested() const;

    // Waits up to ms milliseconds of real time; false when stopped (at once
    // if the stop came earlier), true when the time ran out.
    bool waitFor(std::chrono::milliseconds ms) const;

    // Runs callback once when the run is stopped (at once, on the calling
    // thread, when it already is); gives an id for removeOnStop. Callbacks run
    // on the stopping thread without any lock of the source held.
    std::uint64_t onStop(std::function<void()> callback) const;
    void removeOnStop(std::uint64_t id) const;

    friend bool operator==(const StopSource& a, const StopSource& b) { return a.state_ == b.state_; }

private:
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable wake;
        bool stopped = false;
        std::uint64_t nextCallback = 1;
        std::map<std::uint64_t, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_;
};

// Keeps a stop callback registered for a scope.
class OnStop {
public:
    OnStop(const StopSource& run, std::function<void()> callback) : run_(run), id_(run.onStop(std::move(callback))) {}
    ~OnStop() { run_.removeOnStop(id_); }
    OnStop(const OnStop&) = delete;
    OnStop& operator=(const OnStop&) = delete;

private:
    StopSource run_;
    std::uint64_t id_;
};

// The calling thread's run, or nullptr outside any run.
const StopSource* currentRun();

// Binds the calling thread to a run for the scope's lifetime; keeps its own
// copy of the run's handle.
class RunBinding {
public:
    explicit RunBinding(const StopSource& run);
    ~RunBinding();
    RunBinding(const RunBinding&) = delete;
    RunBinding& operator=(const RunBinding&) = delete;

private:
    StopSource run_;
    const StopSource* previous_;
};

// Throws RunStopped when the calling thread's run has been stopped; polls call
// it between looks at the screen.
void throwIfStopped();

}  // namespace fr
