// Tells, for each mouse message a fake window handles, whether the input lock
// was held at that moment (by any thread): a probe thread tries to take it.
// Installed before the threads that send to the window start, removed after
// they have ended.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/lock.h"

namespace fr::test {

class InputLockProbe {
public:
    struct Seen {
        std::uint32_t message = 0;
        bool lockHeld = false;
    };

    InputLockProbe(FakePlatform& platform, WindowHandle window, Lock& inputLock)
        : window_(platform.window(window)), original_(window_.onMouseMessage) {
        window_.onMouseMessage = [this, &inputLock](std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
            bool free = false;
            std::thread probe([&] {
                if (inputLock.try_lock()) {
                    free = true;
                    inputLock.unlock();
                }
            });
            probe.join();
            {
                std::lock_guard<std::mutex> hold(mutex_);
                seen_.push_back({message, !free});
            }
            if (original_) original_(message, wParam, lParam);
        };
    }
    ~InputLockProbe() { window_.onMouseMessage = original_; }
    InputLockProbe(const InputLockProbe&) = delete;
    InputLockProbe& operator=(const InputLockProbe&) = delete;

    // The messages other than moves, in the order handled.
    std::vector<Seen> buttons() const {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<Seen> out;
        for (const Seen& s : seen_)
            if (s.message != kMouseMove) out.push_back(s);
        return out;
    }

private:
    static constexpr std::uint32_t kMouseMove = 0x200;
    FakeWindow& window_;
    std::function<void(std::uint32_t, std::uint32_t, std::uint32_t)> original_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace fr::test
