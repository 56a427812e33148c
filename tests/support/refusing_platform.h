// A fake desktop that refuses the first `refusals` foreground switches, as
// when another program keeps the focus, and that can let a switch land only
// `landsAfterMs` after the call, as under wine, where the window's own thread
// activates it when it gets to its messages.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/fake/fake_platform.h"

namespace fr::testing {

class RefusingPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    int refusals = 0;
    std::uint32_t landsAfterMs = 0;

    void setForegroundWindow(WindowHandle window) override {
        if (refusals > 0) {
            --refusals;
            return;
        }
        if (landsAfterMs == 0) {
            FakePlatform::setForegroundWindow(window);
            return;
        }
        std::lock_guard<std::mutex> hold(mutex_);
        land();
        if (FakePlatform::foregroundWindow() == window) return;
        pending_ = window;
        due_ = tickCount() + landsAfterMs;
    }
    // While switches are refused, the other program keeps the foreground
    // against the activation a change of band brings as well.
    void setTopmost(WindowHandle window, bool topmost) override {
        const WindowHandle kept = refusals > 0 ? foregroundWindow() : 0;
        FakePlatform::setTopmost(window, topmost);
        if (refusals > 0) setForegroundFromOutside(kept);
    }
    WindowHandle foregroundWindow() override {
        std::lock_guard<std::mutex> hold(mutex_);
        land();
        return FakePlatform::foregroundWindow();
    }

private:
    // With mutex_ held.
    void land() {
        if (pending_ != 0 && static_cast<std::int32_t>(tickCount() - due_) >= 0) {
            FakePlatform::setForegroundWindow(pending_);
            pending_ = 0;
        }
    }
    std::mutex mutex_;  // guards pending_ and due_
    WindowHandle pending_ = 0;
    std::uint32_t due_ = 0;
};

}  // namespace fr::testing
