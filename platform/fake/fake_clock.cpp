#include "platform/fake/fake_clock.h"

#include <algorithm>
#include <optional>

#include "platform/stop.h"

namespace fr {

namespace {

// The clock the calling thread was started by, if any.
thread_local FakeClock* tClock = nullptr;

// Routes the program's blocking waits to the clock of the waiting thread.
class ClockBlockingHook final : public BlockingHook {
public:
    void* beginBlocked() override {
        if (tClock == nullptr) return nullptr;
        tClock->blocked();
        return tClock;
    }
    void endBlocked(void* token) override { static_cast<FakeClock*>(token)->unblocked(); }
};

ClockBlockingHook gHook;

}  // namespace

FakeClock::FakeClock(std::uint32_t start, std::function<void(std::uint32_t)> frames)
    : frames_(std::move(frames)), now_(start) {
    installBlockingHook(&gHook);
}

FakeClock::~FakeClock() = default;

std::uint32_t FakeClock::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::uint32_t>(now_);
}

bool FakeClock::isParticipant() const {
    return tClock == this;
}

void FakeClock::advance(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !stepping_; });
    stepTo(lock, now_ + static_cast<std::uint64_t>(std::max(ms, 0)));
}

void FakeClock::sleep(int ms) {
    throwIfStopped();
    const bool member = isParticipant();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!member) {
        changed_.wait(lock, [this] { return !stepping_ || participants_ > 0; });
        if (participants_ == 0) {
            stepTo(lock, now_ + static_cast<std::uint64_t>(std::max(ms, 0)));
            lock.unlock();
            throwIfStopped();
            return;
        }
        ++participants_;  // takes part, asleep from the start
    } else {
        --running_;
    }
    auto self = std::make_shared<Sleeper>();
    self->wake = now_ + static_cast<std::uint64_t>(std::max(ms, 0));
    self->key = Key{self->wake, arrivals_++};
    sleepers_.emplace(self->key, self);
    if (running_ == 0) changed_.notify_all();
    lock.unlock();

    std::optional<OnStop> onStop;
    if (const StopSource* run = currentRun()) onStop.emplace(*run, [this, self] { stopSleeper(self); });

    lock.lock();
    while (!self->ready) {
        if (running_ == 0 && !stepping_ && sleepers_.begin()->second == self) {
            stepTo(lock, self->wake);
            continue;
        }
        changed_.wait(lock);
    }
    if (!member) {
        --running_;
        --participants_;
        if (running_ == 0) changed_.notify_all();
    }
    lock.unlock();
    onStop.reset();
    throwIfStopped();
}

void FakeClock::stepTo(std::unique_lock<std::mutex>& lock, std::uint64_t to) {
    stepping_ = true;
    now_ = std::max(now_, to);
    const auto now = static_cast<std::uint32_t>(now_);
    lock.unlock();
    struct Done {
        FakeClock& clock;
        std::unique_lock<std::mutex>& lock;
        ~Done() {
            lock.lock();
            clock.wakeDue();
            clock.stepping_ = false;
            clock.changed_.notify_all();
        }
    } done{*this, lock};
    frames_(now);
}

void FakeClock::wakeDue() {
    while (!sleepers_.empty() && sleepers_.begin()->first.first <= now_) {
        sleepers_.begin()->second->ready = true;
        ++running_;
        sleepers_.erase(sleepers_.begin());
    }
}

void FakeClock::stopSleeper(const std::shared_ptr<Sleeper>& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (s->ready) return;
    sleepers_.erase(s->key);
    s->ready = true;
    ++running_;
    changed_.notify_all();
}

std::thread FakeClock::startThread(std::function<void()> body) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++participants_;
        ++running_;
    }
    try {
        return std::thread([this, body = std::move(body)] {
            tClock = this;
            struct End {
                FakeClock& clock;
                ~End() {
                    tClock = nullptr;
                    clock.participantEnded();
                }
            } end{*this};
            body();
        });
    } catch (...) {
        participantEnded();
        throw;
    }
}

void FakeClock::participantEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    --participants_;
    if (--running_ == 0) changed_.notify_all();
}

void FakeClock::blocked() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) changed_.notify_all();
}

void FakeClock::unblocked() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++running_;
}

}  // namespace fr
