#include "platform/stop.h"

#include <vector>

#include "platform/per_thread.h"

namespace fr {

namespace {
// Points into the innermost RunBinding of the thread, which holds the copy.
thread_local PerThread<const StopSource*> tCurrentRun = nullptr;
}  // namespace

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
    return tCurrentRun;
}

RunBinding::RunBinding(const StopSource& run) : run_(run), previous_(tCurrentRun) {
    tCurrentRun = &run_;
}

RunBinding::~RunBinding() {
    tCurrentRun = previous_;
}

void throwIfStopped() {
    if (tCurrentRun != nullptr && tCurrentRun->stopRequested()) throw RunStopped{};
}

}  // namespace fr
