// The fake desktop's clock: discrete-event time shared by many threads.
//
// Threads started through startThread take part from the moment it returns
// until their body returns. A sleeping participant waits until fake time
// reaches its own wake time; time moves, to the earliest wake time, only when
// no participant runs (each one sleeps, or blocks on a Lock or in a
// BlockedScope). The earliest sleeper moves it and steps the frames, so every
// thread and every frame sees one history, in order.
//
// A thread that takes no part (a test's main thread) moves the clock by
// itself when it sleeps while no participant exists, as a single-threaded
// fake would; while participants exist it takes part for its sleep only.
// When it is busy it never holds the clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/lock.h"

namespace fr {

class FakeClock {
public:
    // frames is called with each new time, outside the clock's lock, on the
    // thread that moved the clock, one call at a time.
    FakeClock(std::uint32_t start, std::function<void(std::uint32_t now)> frames);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::uint32_t now() const;
    // Moves the clock by ms at once, whoever sleeps, and wakes the sleepers due.
    void advance(int ms);
    // Waits ms of fake time; throws RunStopped at once when the calling
    // thread's run is stopped (before or during the wait).
    void sleep(int ms);
    std::thread startThread(std::function<void()> body);
    // Whether the calling thread is one of this clock's participants.
    bool isParticipant() const;

    // For the process-wide blocking hook: the calling participant stops
    // running / a blocked participant runs again.
    void blocked();
    void unblocked();

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;  // wake time, arrival order
    struct Sleeper {
        std::uint64_t wake = 0;
        Key key;
        bool ready = false;  // woken by the clock or by a stop; counted running again
    };

    void participantEnded();
    void stopSleeper(const std::shared_ptr<Sleeper>& s);
    // Moves the clock to the earliest wake time and wakes who is due; called
    // by that sleeper with lock held and running_ == 0.
    void stepTo(std::unique_lock<std::mutex>& lock, std::uint64_t to);
    void wakeDue();

    std::function<void(std::uint32_t)> frames_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    std::uint64_t now_;
    int participants_ = 0;   // started threads alive, plus outsiders sleeping among them
    int running_ = 0;        // participants neither sleeping nor blocked
    bool stepping_ = false;  // a thread is moving the clock and calling frames
    std::uint64_t arrivals_ = 0;
    std::map<Key, std::shared_ptr<Sleeper>> sleepers_;
};

}  // namespace fr
