// The process-wide state through which the subsystems meet: what the game
// routines share (the input lock, the cursor signature), what the automation
// shares (the per-run and team lists, its locks, the settings workers read),
// and the shell's own: the hotkey tables, the team slots and the few values
// kept for the whole run. One instance lives for the whole program and is
// handed to whoever needs it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automation/automation_state.h"
#include "platform/platform.h"

namespace fr {

// One successful hotkey registration; records are never removed, so the
// record with id n is the n-th of the list.
struct HotkeyRecord {
    WindowHandle window = 0;
    std::int32_t flags = 0;
    std::int32_t key = 0;
    std::int32_t id = 0;
    std::function<void()> callback;
};

// Index 0 is the start hotkey, 1 the stop hotkey.
struct HotkeyTables {
    std::array<std::function<void()>, 2> callbacks;
    std::array<std::int32_t, 2> keys{};
    std::array<std::int32_t, 2> modifiers{};
    std::array<std::int32_t, 2> ids{};  // 0: not registered
    std::vector<HotkeyRecord> records;  // user-interface thread only
};

inline constexpr int kRoleSlotCount = 20;

struct ProcessState : AutomationState {
    HotkeyTables hotkeys;

    // The 20 team combo boxes of the main window (control handles, 0 until built).
    std::array<std::uintptr_t, kRoleSlotCount> roleSlots{};

    std::string runDirectory;     // GBK, without a trailing back-slash
    WindowHandle mainWindow = 0;  // set by start-up
    std::uint8_t editionCode = 0;
};

// The settings file's path: runDirectory followed by "/配置.ini" (GBK).
std::string settingsFilePath(const ProcessState& state);

}  // namespace fr
