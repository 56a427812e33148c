// The process-wide state through which the subsystems meet: the per-run lists
// of the driven windows, the team lists, the hotkey tables, the program's locks
// and the few values kept for the whole run. One instance lives for the whole
// program and is handed to whoever needs it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/stable_list.h"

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

// The game cursor's two-pixel colour signature, measured once per program run
// before any worker exists and only read afterwards.
class CursorSignature {
public:
    bool empty() const { return !set_.load(std::memory_order_acquire); }
    // The six bytes (blue, green, red of two adjacent pixels); empty until set.
    std::vector<std::uint8_t> bytes() const;
    // Only the first call has an effect.
    void set(const std::array<std::uint8_t, 6>& bytes);

private:
    std::mutex writeLock_;
    std::array<std::uint8_t, 6> bytes_{};
    std::atomic<bool> set_{false};
};

inline constexpr int kRoleSlotCount = 20;
inline constexpr int kFishSelectionSize = 40;

struct ProcessState {
    ProcessState();

    HotkeyTables hotkeys;

    // Per-run lists, 1-based by worker number. Appended only by the
    // user-interface thread while the automation starts; emptied only after
    // every thread of the run has ended. Entries that a worker or click thread
    // writes are atomics.
    StableList<std::atomic<WindowHandle>> gameWindowList;     // written under workerListLock
    StableList<std::atomic<std::uintptr_t>> workerThreadList;  // written under workerListLock
    StableList<std::atomic<DeviceContext>> windowDcList;       // written under workerListLock
    StableList<std::atomic<std::int32_t>> actionDoneCounters;
    StableList<std::atomic<std::int32_t>> cursorBusyFlags;

    // Team lists, by team position; appended with the worker lists.
    StableList<std::string> teamTitleList;  // entries never change once appended
    StableList<std::atomic<std::int32_t>> teamReadyFlags;

    // The 20 team combo boxes of the main window (control handles, 0 until built).
    std::array<std::uintptr_t, kRoleSlotCount> roleSlots{};

    // Four buyers times ten fish, 2 = sell; written by the user-interface
    // thread, read by workers at the moment of use.
    std::array<std::atomic<std::uint8_t>, kFishSelectionSize> fishSelection;

    // Guards every foreground switch followed by simulated keys or buttons.
    std::mutex inputLock;
    // Guards a worker's drawing and measuring on the drawing panel.
    std::mutex drawPanelLock;
    // Guards adding a worker, a worker's reading and clearing of its own list
    // entries, and stopping all workers.
    std::mutex workerListLock;

    CursorSignature cursorSignature;

    std::string runDirectory;     // GBK, without a trailing back-slash
    WindowHandle mainWindow = 0;  // set by start-up
    std::uint8_t editionCode = 0;

    // Empties the per-run lists; only when no thread of the run is left.
    void clearRunLists();
};

// The settings file's path: runDirectory followed by "/配置.ini" (GBK).
std::string settingsFilePath(const ProcessState& state);

}  // namespace fr
