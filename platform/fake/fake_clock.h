// The fake desktop's clock: discrete-event time shared by many threads, with
// one of them running at a time.
//
// The threads that take part (actors) pass a turn between them: threads
// started through startThread, from the moment they start until their body
// returns, and any other thread (a test's main thread, the user-interface
// thread of a test) from its first sleep, start of a thread or advance while
// actors exist. Only the actor that has the turn runs; it gives the turn up
// only at the clock's own points: a sleep, a wait for a Lock, a BlockedScope
// (a box that waits for the user or the stop), a join, and its end. The turn
// then goes to the actors that may run, first come first served; when none
// may, time moves to the earliest wake time, the frames are stepped, and the
// sleepers due take their turns in the order of their wake times and then of
// their sleeps. Everything that decides the order happens while its thread has
// the turn, so a session is the same, event for event, however busy the
// machine is or however its threads are scheduled.
//
// A thread that is no actor and finds none (a single-threaded test) moves the
// clock by itself when it sleeps. An actor that is no started thread keeps its
// turn between two of its clock points, so a test's checks between two sleeps
// see the session stand still; any real-time wait of such a thread on the
// actors must go through the clock (join, BlockedScope) or it would never end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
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
    // frames is called with each new time, outside the clock's lock, while no
    // actor runs, one call at a time.
    FakeClock(std::uint32_t start, std::function<void(std::uint32_t now)> frames);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::uint32_t now() const;
    // Moves the clock by ms at once, whoever sleeps, wakes the sleepers due
    // and lets every actor that may run have its turn before it returns.
    void advance(int ms);
    // Waits ms of fake time; throws RunStopped at once when the calling
    // thread's run is stopped (before or during the wait).
    void sleep(int ms);
    // Starts a thread that takes part from the start; it runs once the
    // caller has given up its turn.
    std::thread startThread(std::function<void()> body);
    // Waits for a thread started here to end, giving up the turn meanwhile.
    void join(std::thread& thread);
    // Whether the calling thread is one of this clock's actors.
    bool isParticipant() const;

    struct Actor;

    // For the process-wide blocking hook (platform/lock.h).
    Actor* beginBlocked();
    void wake(Actor* actor);
    void resume(Actor* actor);

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;  // wake time, order of the sleep

    // The calling thread's actor; registers it as a guest when actors exist
    // and join is true. nullptr for a thread that takes no part.
    std::shared_ptr<Actor> actorOf(std::unique_lock<std::mutex>& lock, bool join);
    // The calling actor gives up its turn (its state already set) and the
    // next one gets it.
    void release(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Actor>& self);
    // Hands the free turn on: to the first ready actor, or moves time to the
    // earliest sleeper. With lock held.
    void dispatch(std::unique_lock<std::mutex>& lock);
    void awaitTurn(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Actor>& self);
    // A guest takes the turn: queued as ready, then waits for it.
    void takeTurn(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Actor>& self);
    void makeReady(const std::shared_ptr<Actor>& actor);
    void wakeSleeper(const std::shared_ptr<Actor>& actor);
    void ended(const std::shared_ptr<Actor>& actor);
    void stepAlone(std::unique_lock<std::mutex>& lock, std::uint64_t to);
    void forgetGuest(Actor* actor);

    std::function<void(std::uint32_t)> frames_;
    const std::uint64_t serial_;
    mutable std::mutex mutex_;
    // Guarded by mutex_:
    std::uint64_t now_;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t sleeps_ = 0;
    int actors_ = 0;                 // started threads alive, plus registered guests
    std::shared_ptr<Actor> holder_;  // the actor whose turn it is
    bool stepping_ = false;          // a thread moves the clock and steps the frames
    std::deque<std::shared_ptr<Actor>> ready_;
    std::map<Key, std::shared_ptr<Actor>> sleepers_;
    std::map<std::thread::id, std::shared_ptr<Actor>> started_;  // alive started threads
    std::condition_variable idle_;                               // a lone stepper has finished

    friend struct GuestRecord;
};

}  // namespace fr
