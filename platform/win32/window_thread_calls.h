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
// A caller waits at most the bound from its own call: behind calls that are
// slow but answered it goes on when its own bound is over, its call left in
// the line to take effect in its turn. Once the call at the head of a line has
// waited the bound, the window's thread counts as hung: later callers join the
// line and go on at once, without an event to wait on, so a hung thread costs
// one bound, not one per call. A line ends when it is empty; the helper of a
// thread that never answers again waits until the program ends, and nobody
// waits for it.
//
// Mouse messages to a thread that has a line join it too (sent past it, each
// would take its own bound on a thread already known to hang). A steering
// worker goes on sending to a hung window, so in the line a move replaces a
// move to the same window right before it, and the line admits moves and
// button downs only while it holds fewer than kMouseLineLimit calls and
// messages. An up is always admitted, so that no button is left held in the
// game, unless the last message of its button in the line is an up already.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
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

// Waits until done() holds, the time comes or the calling thread's run is
// stopped, handling meanwhile the messages that other threads send to the
// calling thread's windows; whether done() held.
bool waitHandlingSentMessagesUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point until);

class WindowThreadCalls {
public:
    // How many calls and messages a line holds before it admits no more
    // moves and downs: a few placements and a few clicks' worth.
    static constexpr std::size_t kMouseLineLimit = 16;

    explicit WindowThreadCalls(std::chrono::milliseconds bound) : bound_(bound) {}
    // Helpers may outlive any owner but the process: never destroyed.
    ~WindowThreadCalls() = delete;
    WindowThreadCalls(const WindowThreadCalls&) = delete;
    WindowThreadCalls& operator=(const WindowThreadCalls&) = delete;

    // The process's lines, bounded by kWindowAnswerTimeoutMs: those of the
    // Win32 platform.
    static WindowThreadCalls& shared();

    // Puts call in the line of the window thread threadId and waits for it.
    // True when it was made; false when it was left in the line (the thread
    // hangs or its bound ended), or when the calling thread's run was stopped
    // while it waited (the wait ends at once then; the call still takes effect
    // in its turn).
    bool call(std::uint32_t threadId, std::function<void()> call);
    // As call, but a call that must not be made late: on a thread known to
    // hang it is not put in the line at all (false at once). A call that
    // waited out its bound is still made in its turn.
    bool callUnlessHung(std::uint32_t threadId, std::function<void()> call);
    // Sends the mouse message through the line of the window's thread when
    // that thread has one now (sent directly it would overtake the line);
    // nothing otherwise. True when the window handled it within the bound;
    // false when it was left in the line, replaced a move there, was not
    // admitted, or the window is gone.
    std::optional<bool> sendMouseIfQueued(std::uint32_t threadId, HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam);
    // Whether any window thread has a line now.
    bool anyLine() const;

    // What a line holds, for a look from outside: the calls and messages in
    // the thread's line that are not made yet (the one being made included),
    // and the event handles held now, of every line, for callers that wait.
    std::size_t inLine(std::uint32_t threadId) const;
    static std::size_t liveEvents();

private:
    using Clock = std::chrono::steady_clock;
    // What a caller that waits for its call waits on: set when the call has
    // been made, or when the caller's run is stopped. Owned by the caller
    // alone (the line keeps a weak reference), so its event is closed as soon
    // as the caller goes on.
    class Waiter {
    public:
        Waiter() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
            if (event_ != nullptr) ++liveEvents_;
        }
        ~Waiter() {
            if (event_ == nullptr) return;
            CloseHandle(event_);
            --liveEvents_;
        }
        Waiter(const Waiter&) = delete;
        Waiter& operator=(const Waiter&) = delete;
        void set() const {
            if (event_ != nullptr) SetEvent(event_);
        }
        HANDLE handle() const { return event_; }

        bool handled = false;  // a mouse message taken by its window; guarded by the lines' mutex

    private:
        HANDLE event_;
    };
    struct MouseMessage {
        HWND window = nullptr;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    struct Waiting {
        std::uint64_t id = 0;
        std::function<void()> work;    // a window call; empty for a mouse message
        MouseMessage mouse;            // when work is empty
        std::weak_ptr<Waiter> waiter;  // expired once nobody waits for it
    };
    struct Line {
        std::deque<Waiting> waiting;  // not yet taken by the helper
        std::uint64_t done = 0;       // the last call made; every earlier one was made too
        bool making = false;          // a call taken from waiting is being made
        Clock::time_point headSince;  // since when the call now at the head waits, or since the line began
    };

    bool call(std::uint32_t threadId, std::function<void()> call, bool evenIfHung);
    // Sets the waiter when the calling thread's run is stopped, for as long as it lives.
    static std::optional<OnStop> wakeOnStop(const std::shared_ptr<Waiter>& waiter);
    bool hung(const Line& line, Clock::time_point now) const { return now - line.headSince >= bound_; }
    // Whether the message joins the line as a message of its own: not when
    // it replaced the move at the line's tail or the line does not admit it.
    static bool admit(Line& line, const MouseMessage& m);
    // Starts the line's helper for a line just made; false when no thread could be started.
    bool startHelper(std::uint32_t threadId);
    // Waits for the call id in threadId's line, from the caller's own start.
    bool await(std::unique_lock<std::mutex>& lock, std::uint32_t threadId, std::uint64_t id, Clock::time_point since,
               const std::shared_ptr<Waiter>& waiter);
    void serve(std::uint32_t threadId);

    const std::chrono::milliseconds bound_;
    mutable std::mutex mutex_;
    // Guarded by mutex_: a thread's line, while it has calls.
    std::map<std::uint32_t, Line> lines_;
    std::uint64_t lastId_ = 0;
    static inline std::atomic<std::size_t> liveEvents_{0};
};

}  // namespace fr::win32
