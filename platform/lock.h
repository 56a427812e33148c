// The program's own locks (the input lock, the drawing panel's lock, the
// worker list's lock). A Lock is a plain mutex; it is a type of its own so that
// a simulated clock can see a thread that waits for one (a thread blocked on a
// lock held by a sleeping thread is not running).
#pragma once

#include <mutex>

namespace fr {

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

}  // namespace fr
