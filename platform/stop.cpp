#include "platform/stop.h"

#include <vector>

namespace fr {

namespace {
thread_local std::optional<StopSource> tCurrentRun;
}

StopSource::StopSource() : state_(std::make_shared<State>()) {}

void StopSource::requestStop() const {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->stopped) return;
        state_->stopped = true;
        for (auto& [id, c] : state_->callbacks) callbacks.push_back(std::move(c));
        state_->callbacks.clear();
    }
    state_->wake.notify_all();
    for (auto& c : callbacks) c();
}

bool StopSource::stopRequested() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->stopped;
}

bool StopSource::waitFor(std::chrono::milliseconds ms) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return !state_->wake.wait_for(lock, ms, [this] { return state_->stopped; });
}

std::uint64_t StopSource::onStop(std::function<void()> callback) const {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->stopped) {
            const std::uint64_t id = state_->nextCallback++;
            state_->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void StopSource::removeOnStop(std::uint64_t id) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->callbacks.erase(id);
}

const StopSource* currentRun() {
    return tCurrentRun ? &*tCurrentRun : nullptr;
}

RunBinding::RunBinding(const StopSource& run) : previous_(tCurrentRun) {
    tCurrentRun = run;
}

RunBinding::~RunBinding() {
    tCurrentRun = previous_;
}

void throwIfStopped() {
    if (tCurrentRun && tCurrentRun->stopRequested()) throw RunStopped{};
}

}  // namespace fr
