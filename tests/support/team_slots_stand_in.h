// The main window's twenty team slots as plain values, for tests that drive
// the start and the stop without a main window. What a worker posts to the
// user-interface thread waits in a queue until the test runs it, as messages
// wait in that thread's queue. Builds natively and with mingw for the wine
// tests alike.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "automation/start_stop.h"

namespace fr::test {

class TeamSlots : public TeamSlotControls {
public:
    std::array<WindowHandle, kTeamSlotCount> chosen{};
    std::array<bool, kTeamSlotCount> enabled;

    TeamSlots() { enabled.fill(true); }

    void choose(int slot, WindowHandle window) { chosen[index(slot)] = window; }
    bool isEnabled(int slot) const { return enabled[index(slot)]; }

    WindowHandle chosenWindow(int slot) override { return chosen[index(slot)]; }
    void setSlotEnabled(int slot, bool on) override { enabled[index(slot)] = on; }
    void postToUiThread(std::function<void()> task) override {
        std::lock_guard<std::mutex> hold(mutex_);
        posted_.push_back(std::move(task));
    }

    std::size_t postedCount() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return posted_.size();
    }
    // The user-interface thread's turn: runs what has been posted so far.
    void runPosted() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            tasks.swap(posted_);
        }
        for (auto& t : tasks) t();
    }

private:
    static std::size_t index(int slot) { return static_cast<std::size_t>(slot - 1); }

    mutable std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace fr::test
