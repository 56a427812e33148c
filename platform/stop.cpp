#include "platform/stop.h"

namespace fr {

namespace {
thread_local const StopSource* tCurrentRun = nullptr;
}

StopSource::StopSource() : state_(std::make_shared<State>()) {}

void StopSource::requestStop() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopped = true;
    }
    state_->wake.notify_all();
}

bool StopSource::stopRequested() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->stopped;
}

bool StopSource::waitFor(std::chrono::milliseconds ms) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return !state_->wake.wait_for(lock, ms, [this] { return state_->stopped; });
}

const StopSource* currentRun() { return tCurrentRun; }

RunBinding::RunBinding(const StopSource& run) : previous_(tCurrentRun) { tCurrentRun = &run; }

RunBinding::~RunBinding() { tCurrentRun = previous_; }

void throwIfStopped() {
    if (tCurrentRun != nullptr && tCurrentRun->stopRequested()) throw RunStopped{};
}

}  // namespace fr
