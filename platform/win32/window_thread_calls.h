// Calls that wait for the thread of another program's window, with a bound.
//
// ShowWindow, SetWindowPos, MoveWindow and EnableWindow on a window of another
// thread send that thread a message and wait for its answer as long as it
// takes: a hung game client would hang the caller, be it the user-interface
// thread at a start or a stop, or a worker that the stop waits for. Each such
// call is made instead by a helper thread that serves the window thread's own
// line of calls, in the order they were asked for; the caller waits for its
// call while the window's thread answers, and meanwhile handles the messages
// other threads send to its own windows, as it would inside the call itself.
//
// Once the call at the head of a line has waited the bound, the window's
// thread counts as hung: its callers go on, their calls left in the line to
// take effect, in order, when the thread answers again. Later callers join
// the line and go on at once while it stays stuck, so a hung thread costs one
// bound, not one per call. A line ends when it is empty; the helper of a
// thread that never answers again waits until the program ends, and nobody
// waits for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/stop.h"
#include "platform/win32/scoped_win.h"

namespace fr::win32 {

class WindowThreadCalls {
public:
    explicit WindowThreadCalls(std::chrono::milliseconds bound) : bound_(bound) {}
    // Helpers may outlive any owner but the process: never destroyed.
    ~WindowThreadCalls() = delete;
    WindowThreadCalls(const WindowThreadCalls&) = delete;
    WindowThreadCalls& operator=(const WindowThreadCalls&) = delete;

    // Puts call in the line of the window thread threadId and waits for it.
    // True when it was made; false when it was left in the line of a hung
    // thread, or when the calling thread's run was stopped while it waited
    // (the wait ends at once then; the call still takes effect in its turn).
    bool call(std::uint32_t threadId, std::function<void()> call);
    // The same, but only when calls to that thread wait in a line now (a call
    // made directly would overtake them); nothing, and no call, otherwise.
    std::optional<bool> callIfQueued(std::uint32_t threadId, std::function<void()> call);
    // Whether any window thread has a line now.
    bool anyLine() const;

private:
    using Clock = std::chrono::steady_clock;
    // Set when the call has been made, or when its caller's run is stopped;
    // shared by the caller, the helper and the stop, whichever lets go last.
    class Signal {
    public:
        Signal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
        ~Signal() {
            if (event_ != nullptr) CloseHandle(event_);
        }
        Signal(const Signal&) = delete;
        Signal& operator=(const Signal&) = delete;
        void set() const {
            if (event_ != nullptr) SetEvent(event_);
        }
        HANDLE handle() const { return event_; }

    private:
        HANDLE event_;
    };
    struct Waiting {
        std::uint64_t id = 0;
        std::function<void()> work;
        std::shared_ptr<Signal> made;
    };
    struct Line {
        std::deque<Waiting> waiting;
        std::uint64_t done = 0;       // the last call made; every earlier one was made too
        Clock::time_point headSince;  // since when the call now at the head waits
    };

    // Sets made when the calling thread's run is stopped, for as long as it lives.
    static std::optional<OnStop> wakeOnStop(const std::shared_ptr<Signal>& made);
    bool join(std::unique_lock<std::mutex>& lock, std::uint32_t threadId, std::function<void()> call,
              const std::shared_ptr<Signal>& made);
    void serve(std::uint32_t threadId);

    const std::chrono::milliseconds bound_;
    mutable std::mutex mutex_;
    // Guarded by mutex_: a thread's line, while it has calls.
    std::map<std::uint32_t, Line> lines_;
    std::uint64_t lastId_ = 0;
};

}  // namespace fr::win32
