/*
 * Builds the shared automation state with every fish selection zeroed, and empties the per-run
 * lists once all of a run's threads have ended.
 */
#include "automation/automation_state.h"

namespace fr {

AutomationState::AutomationState() {
    for (auto& b : fishSelection) b.store(0, std::memory_order_relaxed);
}

void AutomationState::clearRunLists() {
    gameWindowList.clear();
    workerThreadList.clear();
    windowDcList.clear();
    actionDoneCounters.clear();
    cursorBusyFlags.clear();
    actionOrders.clear();
    teamTitleList.clear();
    teamReadyFlags.clear();
}

}  // namespace fr
