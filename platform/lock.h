// The program's own locks (the input lock, the drawing panel's lock, the
// worker list's lock). A Lock is a plain mutex; it is a type of its own so that
// a simulated clock can see a thread that waits for one (a thread blocked on a
// lock held by a sleeping thread is not running).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace fr {

// How a simulated clock learns that one of its threads waits without sleeping
// (for a lock, a join, a box that waits for the user or the run's stop), and
// when it may run again. Installed once for the whole process by the fake
// platform; the real platform installs none.
class BlockingHook {
public:
    // The calling thread is about to block and gives up its turn. Gives a
    // token for wake and resume, or nullptr when the thread is not one the
    // clock counts.
    virtual void* beginBlocked() = 0;
    // What the thread waits for has come: its turn comes from this moment on.
    // Called by whoever brought it about (an unlock, an answer, a stop), so
    // the order of turns never depends on when the system lets the blocked
    // thread run. Any thread; a second wake does nothing.
    virtual void wake(void* token) = 0;
    // Called by the blocked thread itself once its own wait is over: waits for
    // its turn (a wait nobody woke counts as woken now).
    virtual void resume(void* token) = 0;

protected:
    ~BlockingHook() = default;
};

// Installs the process's hook; it stays until the process ends.
void installBlockingHook(BlockingHook* hook);
BlockingHook* blockingHook();

// Marks the calling thread blocked for a scope (a wait on another thread), so
// a simulated clock goes on without it meanwhile. Whoever ends the wait calls
// wakeBlocked with the scope's token as it does so.
class BlockedScope {
public:
    BlockedScope();
    ~BlockedScope();
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

    void* token() const { return token_; }

private:
    BlockingHook* hook_;
    void* token_;
};

// Lets the thread of a BlockedScope's token run again; nullptr does nothing.
void wakeBlocked(void* token);

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    struct Waiter {
        void* token = nullptr;
        bool granted = false;
    };

    // Without a hook: the lock itself. With one: guards the fields below, and
    // ownership passes on unlock straight to the longest waiter, whose turn
    // comes from that same moment.
    std::mutex mutex_;
    std::condition_variable handedOver_;
    bool viaMutex_ = false;  // held as the plain mutex (written by the holder only)
    bool held_ = false;
    std::deque<Waiter*> waiters_;
};

}  // namespace fr
