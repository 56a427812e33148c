// A worker for sessions against the simulated game, where the team operations
// still to be built are stood in for: the leader's preparation and the team's
// regroup find the panel and the own column, the bag's item is always found.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "automation/fishing_worker.h"
#include "game/bitmap_search.h"

namespace fr::test {

class HarnessWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    std::int32_t leaderPrepareFishing(std::int32_t) override { return syncTeam(); }
    std::int32_t syncTeam() override {
        regroups.fetch_add(1);
        if (firstStepDone == 1) {
            std::lock_guard<std::mutex> hold(mutex_);
            sinceLastRegroupMs_.push_back(static_cast<std::int32_t>(platform().tickCount()) - regroupBaseTick);
        }
        // The regroup starts the hour anew, as the team's real one does.
        regroupBaseTick = static_cast<std::int32_t>(platform().tickCount());
        return findFishingPanel(platform(), gameDc, viewTop, panelTop) ? locateOwnColumn() : 0;
    }
    std::int32_t useItemFromBag() override { return 1; }
    std::atomic<int> regroups{0};

    // For each regroup after the first step: the ms since the hour was last
    // started (by the regroup before, or by the own column's finding).
    std::vector<std::int32_t> sinceLastRegroupMs() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return sinceLastRegroupMs_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::int32_t> sinceLastRegroupMs_;
};

}  // namespace fr::test
