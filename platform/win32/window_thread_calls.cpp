#include "platform/win32/window_thread_calls.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/stop.h"

namespace fr::win32 {

namespace {

// Waits for the signal up to ms, handling meanwhile the messages that other
// threads send to the calling thread's windows: inside the call itself the
// caller would have, and a window thread may wait for that answer before it
// answers the call.
void waitHandlingSentMessages(HANDLE signal, DWORD ms) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &signal, ms, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } else if (woke == WAIT_FAILED) {
        Sleep(1);
    }
}

}  // namespace

// Registered before the lock is taken, as a stop that came earlier runs it at once.
std::optional<OnStop> WindowThreadCalls::wakeOnStop(const std::shared_ptr<Signal>& made) {
    const StopSource* run = currentRun();
    if (run == nullptr) return std::nullopt;
    return std::optional<OnStop>(std::in_place, *run, [made] { made->set(); });
}

bool WindowThreadCalls::call(std::uint32_t threadId, std::function<void()> call) {
    const auto made = std::make_shared<Signal>();
    const std::optional<OnStop> wake = wakeOnStop(made);
    std::unique_lock<std::mutex> lock(mutex_);
    return join(lock, threadId, std::move(call), made);
}

std::optional<bool> WindowThreadCalls::callIfQueued(std::uint32_t threadId, std::function<void()> call) {
    const auto made = std::make_shared<Signal>();
    const std::optional<OnStop> wake = wakeOnStop(made);
    std::unique_lock<std::mutex> lock(mutex_);
    if (lines_.find(threadId) == lines_.end()) return std::nullopt;
    return join(lock, threadId, std::move(call), made);
}

bool WindowThreadCalls::anyLine() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return !lines_.empty();
}

bool WindowThreadCalls::join(std::unique_lock<std::mutex>& lock, std::uint32_t threadId, std::function<void()> call,
                             const std::shared_ptr<Signal>& made) {
    auto [at, fresh] = lines_.try_emplace(threadId);
    Line& line = at->second;
    const std::uint64_t id = ++lastId_;
    if (fresh) {
        // Every call asked for earlier was in a line that has ended.
        line.done = id - 1;
        line.headSince = Clock::now();
    }
    line.waiting.push_back(Waiting{id, std::move(call), made});
    if (fresh) {
        try {
            std::thread([this, threadId] { serve(threadId); }).detach();
        } catch (const std::system_error&) {
            // No helper: the call is made here, as long as it takes.
            std::function<void()> work = std::move(line.waiting.front().work);
            lines_.erase(at);
            lock.unlock();
            work();
            return true;
        }
    }
    const StopSource* run = currentRun();
    for (;;) {
        const auto found = lines_.find(threadId);
        // A line ends only once all its calls are made.
        if (found == lines_.end() || found->second.done >= id) return true;
        if (run != nullptr && run->stopRequested()) return false;
        const Clock::time_point hungAt = found->second.headSince + bound_;
        const Clock::time_point now = Clock::now();
        if (now >= hungAt) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(hungAt - now).count();
        lock.unlock();
        waitHandlingSentMessages(made->handle(), static_cast<DWORD>(std::max<long long>(left, 1)));
        lock.lock();
    }
}

void WindowThreadCalls::serve(std::uint32_t threadId) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only this helper ends the line, so it stays in the map meanwhile.
    Line& line = lines_.find(threadId)->second;
    for (;;) {
        if (line.waiting.empty()) {
            lines_.erase(threadId);
            return;
        }
        Waiting next = std::move(line.waiting.front());
        line.waiting.pop_front();
        line.headSince = Clock::now();
        lock.unlock();
        next.work();
        lock.lock();
        line.done = next.id;
        next.made->set();
    }
}

}  // namespace fr::win32
