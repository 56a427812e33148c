#include "shell/process_state.h"

#include "shell/texts.h"

namespace fr {

std::vector<std::uint8_t> CursorSignature::bytes() const {
    if (empty()) return {};
    return std::vector<std::uint8_t>(bytes_.begin(), bytes_.end());
}

void CursorSignature::set(const std::array<std::uint8_t, 6>& bytes) {
    std::lock_guard<std::mutex> lock(writeLock_);
    if (set_.load(std::memory_order_relaxed)) return;
    bytes_ = bytes;
    set_.store(true, std::memory_order_release);
}

ProcessState::ProcessState() {
    for (auto& b : fishSelection) b.store(0, std::memory_order_relaxed);
}

void ProcessState::clearRunLists() {
    gameWindowList.clear();
    workerThreadList.clear();
    windowDcList.clear();
    actionDoneCounters.clear();
    cursorBusyFlags.clear();
    teamTitleList.clear();
    teamReadyFlags.clear();
}

std::string settingsFilePath(const ProcessState& state) { return state.runDirectory + "/" + texts::kSettingsFileName; }

}  // namespace fr
