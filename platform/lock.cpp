#include "platform/lock.h"

#include <atomic>

namespace fr {

namespace {
std::atomic<BlockingHook*> gHook{nullptr};
}

void installBlockingHook(BlockingHook* hook) {
    gHook.store(hook, std::memory_order_release);
}

BlockingHook* blockingHook() {
    return gHook.load(std::memory_order_acquire);
}

BlockedScope::BlockedScope() : hook_(blockingHook()), token_(hook_ != nullptr ? hook_->beginBlocked() : nullptr) {}

BlockedScope::~BlockedScope() {
    if (token_ != nullptr) hook_->resume(token_);
}

void wakeBlocked(void* token) {
    if (token == nullptr) return;
    if (BlockingHook* hook = blockingHook()) hook->wake(token);
}

void Lock::lock() {
    BlockingHook* hook = blockingHook();
    if (hook == nullptr) {
        mutex_.lock();
        viaMutex_ = true;
        return;
    }
    void* token = nullptr;
    {
        std::unique_lock<std::mutex> guard(mutex_);
        if (!held_) {
            held_ = true;
            return;
        }
        Waiter self;
        waiters_.push_back(&self);
        // Blocked while mutex_ is held, so the holder's unlock (which needs
        // mutex_) cannot wake this thread before it stopped.
        self.token = hook->beginBlocked();
        handedOver_.wait(guard, [&] { return self.granted; });
        token = self.token;
    }
    // The lock is this thread's already; the turn comes in its order.
    if (token != nullptr) hook->resume(token);
}

bool Lock::try_lock() {
    if (blockingHook() == nullptr) {
        if (!mutex_.try_lock()) return false;
        viaMutex_ = true;
        return true;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
}

void Lock::unlock() {
    if (viaMutex_) {
        viaMutex_ = false;
        mutex_.unlock();
        return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    if (waiters_.empty()) {
        held_ = false;
        return;
    }
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    next->granted = true;
    if (next->token != nullptr) blockingHook()->wake(next->token);
    // Under mutex_: the waiter may destroy the lock as soon as it has it.
    handedOver_.notify_all();
}

}  // namespace fr
