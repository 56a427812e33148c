// Operations whose behaviour is not built yet. Each does nothing and reports
// failure (or nothing done), so a worker that reaches one ends rather than
// believing it succeeded. The work that builds an operation moves it from here
// into its own file.
#include "automation/fishing_worker.h"

namespace fr {

std::int32_t FishingWorker::leaderPrepareFishing(std::int32_t) {
    return 0;
}
std::int32_t FishingWorker::syncTeam() {
    return 0;
}

}  // namespace fr
