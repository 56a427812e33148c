/*
 * Gives tests a deterministic clock: simulated time moves only through advance and sleep, and
 * threads known to the clock run one at a time, each holding a single turn. A thread joins as an
 * actor when it is started through startThread, or as a guest when it first calls in while actors
 * exist. dispatch hands the turn to the first ready actor. When none is ready but some sleep, it
 * moves time to the earliest wake time, calls frames_ with that time, and readies every sleeper
 * that is due. The program's blocking waits reach the clock through an installed hook, so an actor
 * blocked on another thread gives up its turn. A thread-local record ties each thread to its clock
 * and actor, and a registry of live clocks by serial keeps a guest's exit from touching a
 * destroyed clock.
 */
#include "platform/fake/fake_clock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/stop.h"

namespace fr {

// wake, resume and forgetGuest get a raw Actor pointer, and shared_from_this turns it back into
// the shared pointer that the queues and holder_ compare against.
struct FakeClock::Actor : std::enable_shared_from_this<FakeClock::Actor> {
    enum class State { Outside, Running, Ready, Sleeping, Blocked, Ended };
    FakeClock* clock = nullptr;
    // A guest joined by calling in rather than through startThread. Only guests are forgotten when
    // their thread exits.
    bool guest = false;
    State state = State::Outside;
    // The wake time plus a sleep sequence number. The number keeps keys unique in sleepers_ and
    // orders sleepers with equal wake times by when they slept.
    Key sleepKey{};
    std::condition_variable turn;
    std::vector<std::shared_ptr<Actor>> joiners;  // blocked in join until this one ends
};

namespace {

using Actor = FakeClock::Actor;
using State = Actor::State;

// The clocks alive, by serial: a guest thread that ends after its clock has
// gone must not touch it.
std::mutex gClocksMutex;
std::map<std::uint64_t, FakeClock*>& liveClocks() {
    static auto* clocks = new std::map<std::uint64_t, FakeClock*>;  // outlives every thread's exit
    return *clocks;
}
std::atomic<std::uint64_t> gNextSerial{1};

}  // namespace

// What the calling thread is to a clock: its actor, while it takes part. A
// guest thread that ends gives its turn back on the way out.
struct GuestRecord {
    FakeClock* clock = nullptr;
    std::uint64_t serial = 0;
    std::shared_ptr<Actor> actor;

    // Both the serial and the pointer must match a live clock, checked under gClocksMutex, before
    // the clock is touched.
    ~GuestRecord() {
        if (!actor || !actor->guest) return;
        std::lock_guard<std::mutex> hold(gClocksMutex);
        auto it = liveClocks().find(serial);
        if (it != liveClocks().end() && it->second == clock) clock->forgetGuest(actor.get());
    }
};

namespace {

// Each thread's record is destroyed at that thread's exit, which is how a guest gives its turn
// back.
thread_local GuestRecord tSeat;

// Routes the program's blocking waits to the clock of the waiting thread.
class ClockBlockingHook final : public BlockingHook {
public:
    void* beginBlocked() override {
        // A thread with no clock record, or no actor, gets a null token.
        if (tSeat.clock == nullptr || !tSeat.actor) return nullptr;
        return tSeat.clock->beginBlocked();
    }
    void wake(void* token) override {
        auto* actor = static_cast<Actor*>(token);
        actor->clock->wake(actor);
    }
    void resume(void* token) override {
        auto* actor = static_cast<Actor*>(token);
        actor->clock->resume(actor);
    }
};

ClockBlockingHook gHook;

}  // namespace

FakeClock::FakeClock(std::uint32_t start, std::function<void(std::uint32_t)> frames)
    : frames_(std::move(frames)), serial_(gNextSerial.fetch_add(1)), now_(start) {
    installBlockingHook(&gHook);
    std::lock_guard<std::mutex> hold(gClocksMutex);
    liveClocks()[serial_] = this;
}

FakeClock::~FakeClock() {
    {
        std::lock_guard<std::mutex> hold(gClocksMutex);
        liveClocks().erase(serial_);
    }
    // Only the destroying thread's own record can be cleared here. Records held by other threads
    // are caught later by the serial check.
    if (tSeat.clock == this) tSeat = GuestRecord{};
}

std::uint32_t FakeClock::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::uint32_t>(now_);
}

bool FakeClock::isParticipant() const {
    // Ended actors no longer count, so a thread whose actor ended would join afresh as a new
    // guest.
    return tSeat.clock == this && tSeat.serial == serial_ && tSeat.actor && tSeat.actor->state != State::Ended;
}

// Called with mutex_ held. A new guest is counted in actors_ but holds no turn and is in no queue
// until it takes one.
std::shared_ptr<Actor> FakeClock::actorOf(std::unique_lock<std::mutex>&, bool join) {
    if (isParticipant()) return tSeat.actor;
    if (!join) return nullptr;
    auto guest = std::make_shared<Actor>();
    guest->clock = this;
    guest->guest = true;
    ++actors_;
    tSeat.actor.reset();  // a record of an earlier clock: that clock is gone
    tSeat.clock = this;
    tSeat.serial = serial_;
    tSeat.actor = guest;
    return guest;
}

void FakeClock::dispatch(std::unique_lock<std::mutex>& lock) {
    // Nothing is handed out while an actor holds the turn or while frames_ is running, whether
    // that run is here, in stepAlone or in advance.
    while (!holder_ && !stepping_) {
        if (!ready_.empty()) {
            holder_ = std::move(ready_.front());
            ready_.pop_front();
            holder_->state = State::Running;
            holder_->turn.notify_all();
            return;
        }
        if (sleepers_.empty()) return;  // every actor waits for another thread: the turn waits for a wake
        // max keeps time from going backwards when a sleeper's wake time is already behind now_.
        now_ = std::max(now_, sleepers_.begin()->first.first);
        stepping_ = true;
        const auto now = static_cast<std::uint32_t>(now_);
        // frames_ runs without the lock so that it can call now(). stepping_ keeps every other
        // dispatch from stepping or handing out the turn in the meantime.
        lock.unlock();
        frames_(now);
        lock.lock();
        stepping_ = false;
        // Every due sleeper is readied in key order, that is by wake time and then by sleep order.
        while (!sleepers_.empty() && sleepers_.begin()->first.first <= now_) {
            std::shared_ptr<Actor> due = std::move(sleepers_.begin()->second);
            sleepers_.erase(sleepers_.begin());
            due->state = State::Ready;
            ready_.push_back(std::move(due));
        }
        // This wakes a stepAlone that is waiting for stepping_ to clear.
        idle_.notify_all();
    }
}

void FakeClock::release(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Actor>& self) {
    if (holder_ != self) {
        // A thread that gives up a turn it does not have would take the turn
        // from the one that has it, which would then wait for ever.
        std::fprintf(stderr, "fake clock: a thread gave up a turn it did not have\n");
        std::abort();
    }
    holder_.reset();
    dispatch(lock);
}

void FakeClock::awaitTurn(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Actor>& self) {
    self->turn.wait(lock, [&] { return holder_ == self; });
}

void FakeClock::takeTurn(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Actor>& self) {
    // An actor that already holds the turn goes on without queueing.
    if (holder_ == self) return;
    self->state = State::Ready;
    ready_.push_back(self);
    dispatch(lock);
    awaitTurn(lock, self);
}

void FakeClock::makeReady(const std::shared_ptr<Actor>& actor) {
    actor->state = State::Ready;
    ready_.push_back(actor);
}

void FakeClock::stepAlone(std::unique_lock<std::mutex>& lock, std::uint64_t to) {
    // With no actors, time is stepped without any turn: the caller waits for a step in progress,
    // steps, then dispatches.
    idle_.wait(lock, [this] { return !stepping_; });
    stepping_ = true;
    now_ = std::max(now_, to);
    const auto now = static_cast<std::uint32_t>(now_);
    lock.unlock();
    frames_(now);
    lock.lock();
    stepping_ = false;
    idle_.notify_all();
    dispatch(lock);
}

void FakeClock::advance(int ms) {
    const auto span = static_cast<std::uint64_t>(std::max(ms, 0));
    std::unique_lock<std::mutex> lock(mutex_);
    // A caller becomes a guest only while actors exist. With none, it steps alone.
    std::shared_ptr<Actor> self = actorOf(lock, actors_ > 0);
    if (!self) {
        stepAlone(lock, now_ + span);
        return;
    }
    takeTurn(lock, self);
    // While holding the turn, the caller steps time itself instead of letting dispatch do it.
    stepping_ = true;
    now_ += span;
    const auto now = static_cast<std::uint32_t>(now_);
    lock.unlock();
    frames_(now);
    lock.lock();
    stepping_ = false;
    while (!sleepers_.empty() && sleepers_.begin()->first.first <= now_) {
        std::shared_ptr<Actor> due = std::move(sleepers_.begin()->second);
        sleepers_.erase(sleepers_.begin());
        makeReady(due);
    }
    // The woken ones run before the caller goes on.
    makeReady(self);
    // release hands the turn to the head of ready_, which is the first woken sleeper, so self gets
    // it back only after all of them.
    release(lock, self);
    awaitTurn(lock, self);
}

void FakeClock::sleep(int ms) {
    throwIfStopped();
    const auto span = static_cast<std::uint64_t>(std::max(ms, 0));
    std::unique_lock<std::mutex> lock(mutex_);
    std::shared_ptr<Actor> self = actorOf(lock, actors_ > 0);
    if (!self) {
        stepAlone(lock, now_ + span);
        lock.unlock();
        throwIfStopped();
        return;
    }
    lock.unlock();
    // A stop wakes the sleeper at once, whoever stops the run.
    std::optional<OnStop> onStop;
    const StopSource* run = currentRun();
    // The stop callback only readies a sleeping actor, so a call arriving after the wake does
    // nothing.
    if (run != nullptr) onStop.emplace(*run, [this, self] { wakeSleeper(self); });
    lock.lock();
    // Checked under the lock after the callback is registered, so a stop that came before
    // registration is still seen.
    if (run != nullptr && run->stopRequested()) {
        lock.unlock();
        throw RunStopped{};
    }
    const bool holding = holder_ == self;
    self->state = State::Sleeping;
    self->sleepKey = Key{now_ + span, sleeps_++};
    sleepers_.emplace(self->sleepKey, self);
    if (holding)
        release(lock, self);
    else
        dispatch(lock);  // a guest new to the clock had no turn to give up
    // The turn comes back either when the sleeper is due or through wakeSleeper.
    awaitTurn(lock, self);
    lock.unlock();
    onStop.reset();
    throwIfStopped();
}

void FakeClock::wakeSleeper(const std::shared_ptr<Actor>& actor) {
    std::unique_lock<std::mutex> lock(mutex_);
    // An actor already woken, by time or by a stop, is left alone.
    if (actor->state != State::Sleeping) return;
    sleepers_.erase(actor->sleepKey);
    makeReady(actor);
    dispatch(lock);
}

std::thread FakeClock::startThread(std::function<void()> body) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::shared_ptr<Actor> self = actorOf(lock, true);
    // The parent takes a turn first, so the child's place in ready_ is fixed while the parent
    // holds it. The child runs once the parent gives the turn up.
    takeTurn(lock, self);
    auto child = std::make_shared<Actor>();
    child->clock = this;
    makeReady(child);
    ++actors_;
    std::thread thread;
    try {
        thread = std::thread([this, child, body = std::move(body)] {
            tSeat.clock = this;
            tSeat.serial = serial_;
            tSeat.actor = child;
            {
                std::unique_lock<std::mutex> turn(mutex_);
                // The body starts only once the child holds the turn.
                awaitTurn(turn, child);
            }
            struct End {
                FakeClock& clock;
                const std::shared_ptr<Actor>& self;
                // The destructor runs whether body returns or throws, so the turn is given back
                // and joiners are readied either way.
                ~End() {
                    clock.ended(self);
                    tSeat = GuestRecord{};
                }
            } end{*this, child};
            body();
        });
    } catch (...) {
        // The thread could not be created, so the ready entry and the count are undone while the
        // caller still holds the turn.
        ready_.erase(std::find(ready_.begin(), ready_.end(), child));
        --actors_;
        throw;
    }
    // started_ maps a thread id to its actor so that join can register as a joiner.
    started_.emplace(thread.get_id(), child);
    return thread;
}

void FakeClock::ended(const std::shared_ptr<Actor>& self) {
    std::unique_lock<std::mutex> lock(mutex_);
    self->state = State::Ended;
    --actors_;
    // ended runs on the child's own thread, so its id is the key to remove.
    started_.erase(std::this_thread::get_id());
    for (std::shared_ptr<Actor>& joiner : self->joiners)
        if (joiner->state == State::Blocked) makeReady(joiner);
    self->joiners.clear();
    // The ending actor is running its body, so it holds the turn it gives back here.
    release(lock, self);
}

void FakeClock::join(std::thread& thread) {
    if (!thread.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::shared_ptr<Actor> self = actorOf(lock, false);
        auto it = started_.find(thread.get_id());
        // A thread that has already ended is no longer in started_, and a non-participant has no
        // actor. Both go straight to thread.join.
        if (self && it != started_.end()) {
            it->second->joiners.push_back(self);
            self->state = State::Blocked;
            release(lock, self);
            awaitTurn(lock, self);
        }
    }
    // Its body has returned; only the thread's exit is left.
    thread.join();
}

// The actor gives up its turn before blocking outside the clock, and returns itself as the hook's
// token.
Actor* FakeClock::beginBlocked() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::shared_ptr<Actor> self = actorOf(lock, false);
    if (!self) return nullptr;
    self->state = State::Blocked;
    release(lock, self);
    return self.get();
}

void FakeClock::wake(Actor* actor) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only a blocked actor is readied, so a second wake, or one after resume, does nothing.
    if (actor->state != State::Blocked) return;
    makeReady(actor->shared_from_this());
    dispatch(lock);
}

void FakeClock::resume(Actor* actor) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::shared_ptr<Actor> self = actor->shared_from_this();
    // If no wake has come, the actor is readied now. In either case it then waits for its turn
    // before going on.
    if (self->state == State::Blocked) {
        // Nobody woke it: its turn comes from now.
        makeReady(self);
        dispatch(lock);
    }
    awaitTurn(lock, self);
}

void FakeClock::forgetGuest(Actor* actor) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (actor->state == State::Ended) return;
    const bool holding = holder_.get() == actor;
    // A ready guest is taken out of ready_ so that dispatch never hands the turn to an actor that
    // has ended.
    if (actor->state == State::Ready) ready_.erase(std::find(ready_.begin(), ready_.end(), actor->shared_from_this()));
    actor->state = State::Ended;
    --actors_;
    if (holding) release(lock, actor->shared_from_this());
}

}  // namespace fr
