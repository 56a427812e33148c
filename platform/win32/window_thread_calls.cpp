#include "platform/win32/window_thread_calls.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/platform.h"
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

bool waitHandlingSentMessagesUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point until) {
    const StopSource* run = currentRun();
    for (;;) {
        if (done()) return true;
        if (run != nullptr && run->stopRequested()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        // Nothing to wait on but time: a look every few milliseconds.
        const DWORD woke = MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<long long>(left, 5)),
                                                       QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else if (woke == WAIT_FAILED) {
            Sleep(1);
        }
    }
}

namespace {

// The down message of an up's button; 0 for any other message.
UINT downOfUp(UINT message) {
    switch (message) {
        case WM_LBUTTONUP:
            return WM_LBUTTONDOWN;
        case WM_RBUTTONUP:
            return WM_RBUTTONDOWN;
        case WM_MBUTTONUP:
            return WM_MBUTTONDOWN;
        default:
            return 0;
    }
}

}  // namespace

WindowThreadCalls& WindowThreadCalls::shared() {
    static auto* calls = new WindowThreadCalls(std::chrono::milliseconds(kWindowAnswerTimeoutMs));
    return *calls;
}

// A stop that came earlier runs the callback at once.
std::optional<OnStop> WindowThreadCalls::wakeOnStop(const std::shared_ptr<Waiter>& waiter) {
    const StopSource* run = currentRun();
    if (run == nullptr) return std::nullopt;
    return std::optional<OnStop>(std::in_place, *run, [waiter] { waiter->set(); });
}

bool WindowThreadCalls::call(std::uint32_t threadId, std::function<void()> call) {
    return this->call(threadId, std::move(call), true);
}

bool WindowThreadCalls::callUnlessHung(std::uint32_t threadId, std::function<void()> call) {
    return this->call(threadId, std::move(call), false);
}

bool WindowThreadCalls::call(std::uint32_t threadId, std::function<void()> call, bool evenIfHung) {
    const Clock::time_point since = Clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    auto [at, fresh] = lines_.try_emplace(threadId);
    Line& line = at->second;
    const std::uint64_t id = ++lastId_;
    if (fresh) {
        // Every call asked for earlier was in a line that has ended.
        line.done = id - 1;
        line.headSince = since;
    } else if (hung(line, Clock::now())) {
        if (evenIfHung) line.waiting.push_back(Waiting{id, std::move(call), {}, {}});
        return false;
    }
    const auto waiter = std::make_shared<Waiter>();
    line.waiting.push_back(Waiting{id, std::move(call), {}, waiter});
    if (fresh && !startHelper(threadId)) {
        // No helper: the call is made here, as long as it takes.
        std::function<void()> work = std::move(line.waiting.front().work);
        lines_.erase(at);
        lock.unlock();
        work();
        return true;
    }
    return await(lock, threadId, id, since, waiter);
}

std::optional<bool> WindowThreadCalls::sendMouseIfQueued(std::uint32_t threadId, HWND window, UINT message,
                                                         WPARAM wParam, LPARAM lParam) {
    const Clock::time_point since = Clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    const auto at = lines_.find(threadId);
    if (at == lines_.end()) return std::nullopt;
    Line& line = at->second;
    const MouseMessage m{window, message, wParam, lParam};
    if (!admit(line, m)) return false;
    const std::uint64_t id = ++lastId_;
    if (hung(line, Clock::now())) {
        line.waiting.push_back(Waiting{id, {}, m, {}});
        return false;
    }
    const auto waiter = std::make_shared<Waiter>();
    line.waiting.push_back(Waiting{id, {}, m, waiter});
    // The helper writes handled under the lock, before it counts the message made.
    return await(lock, threadId, id, since, waiter) && waiter->handled;
}

bool WindowThreadCalls::admit(Line& line, const MouseMessage& m) {
    if (m.message == WM_MOUSEMOVE && !line.waiting.empty()) {
        Waiting& tail = line.waiting.back();
        // Only a move nobody waits for: its caller has gone on already.
        if (!tail.work && tail.waiter.expired() && tail.mouse.window == m.window &&
            tail.mouse.message == WM_MOUSEMOVE) {
            tail.mouse = m;
            return false;
        }
    }
    if (const UINT down = downOfUp(m.message)) {
        for (auto it = line.waiting.rbegin(); it != line.waiting.rend(); ++it) {
            if (it->work || it->mouse.window != m.window) continue;
            if (it->mouse.message == m.message) return false;  // released already
            if (it->mouse.message == down) break;
        }
        return true;
    }
    return line.waiting.size() < kMouseLineLimit;
}

bool WindowThreadCalls::startHelper(std::uint32_t threadId) {
    try {
        std::thread([this, threadId] { serve(threadId); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool WindowThreadCalls::await(std::unique_lock<std::mutex>& lock, std::uint32_t threadId, std::uint64_t id,
                              Clock::time_point since, const std::shared_ptr<Waiter>& waiter) {
    const std::optional<OnStop> wake = wakeOnStop(waiter);
    const StopSource* run = currentRun();
    for (;;) {
        const auto found = lines_.find(threadId);
        // A line ends only once all its calls are made.
        if (found == lines_.end() || found->second.done >= id) return true;
        if (run != nullptr && run->stopRequested()) return false;
        // The caller's own bound, or less once the call at the head has waited
        // the bound: the thread hangs then.
        const Clock::time_point until = std::min(since, found->second.headSince) + bound_;
        const Clock::time_point now = Clock::now();
        if (now >= until) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        lock.unlock();
        waitHandlingSentMessages(waiter->handle(), static_cast<DWORD>(std::max<long long>(left, 1)));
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
        line.making = true;
        lock.unlock();
        bool handled = false;
        if (next.work) {
            next.work();
        } else if (IsWindow(next.mouse.window)) {
            SendMessageW(next.mouse.window, next.mouse.message, next.mouse.wParam, next.mouse.lParam);
            handled = true;
        }
        lock.lock();
        line.making = false;
        // The next call's wait begins now, not when this one began.
        line.headSince = Clock::now();
        line.done = next.id;
        if (const std::shared_ptr<Waiter> waiter = next.waiter.lock()) {
            waiter->handled = handled;
            waiter->set();
        }
    }
}

bool WindowThreadCalls::anyLine() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return !lines_.empty();
}

std::size_t WindowThreadCalls::inLine(std::uint32_t threadId) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto found = lines_.find(threadId);
    if (found == lines_.end()) return 0;
    return found->second.waiting.size() + (found->second.making ? 1 : 0);
}

std::size_t WindowThreadCalls::liveEvents() {
    return liveEvents_.load();
}

}  // namespace fr::win32
