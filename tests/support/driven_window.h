// A window entered on the run's per-window lists as the start enters a driven
// window (window, DC, count, busy flag, action order); gives its worker index.
#pragma once

#include <cstdint>

#include "automation/automation_state.h"

namespace fr::test {

inline std::int32_t addDrivenWindow(AutomationState& state, WindowHandle window, DeviceContext dc) {
    state.windowDcList.appendWith([&](auto& e) { e.store(dc); });
    state.actionDoneCounters.appendWith([](auto& e) { e.store(0); });
    state.cursorBusyFlags.appendWith([](auto& e) { e.store(0); });
    state.actionOrders.appendWith([](auto& e) {
        e.nextTicket.store(0);
        e.serving.store(0);
        e.round.store(0);
    });
    return static_cast<std::int32_t>(state.gameWindowList.appendWith([&](auto& e) { e.store(window); }));
}

}  // namespace fr::test
