// What the fishing automation shares between the user-interface thread, the
// workers and their click threads: the per-run lists of the driven windows,
// the team lists, the workers' locks and the settings the workers read. The
// program's process-wide state holds one of these; the shell fills it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "automation/run.h"
#include "automation/stable_list.h"
#include "automation/worker_settings.h"
#include "game/game_shared.h"
#include "platform/lock.h"
#include "platform/platform.h"

namespace fr {

enum class StartStopPhase { Idle, Starting, Stopping };

struct AutomationState : GameShared {
    AutomationState();

    // Per-run lists, 1-based by worker number. Appended only by the
    // user-interface thread while the automation starts; emptied only after
    // every thread of the run has ended. Entries that a worker or click thread
    // writes are atomics.
    StableList<std::atomic<WindowHandle>> gameWindowList;      // written under workerListLock
    StableList<std::atomic<std::uintptr_t>> workerThreadList;  // written under workerListLock
    StableList<std::atomic<DeviceContext>> windowDcList;       // written under workerListLock
    // The panel actions of the window's current round that have taken
    // effect: 0 when a round begins, one more as each press or hover is
    // complete (a press the round must not count is taken off again). No
    // decision of the program reads it: finishRound waits until every action
    // the window requested has been served (actionOrders), since a count of
    // three can be reached while an extra hover still steers the cursor. It
    // stays as the window's record that each requested action took effect
    // once, in its own round, which the tests and the benches read.
    StableList<std::atomic<std::int32_t>> actionDoneCounters;
    StableList<std::atomic<std::int32_t>> cursorBusyFlags;

    // The order of a window's fishing-panel actions: each action draws a
    // ticket when it is requested and takes effect when its ticket is served,
    // so actions act in the order they were requested. round is the number of
    // the window's current round; an action counts only in its own round.
    struct ActionOrder {
        std::atomic<std::uint32_t> nextTicket{0};
        std::atomic<std::uint32_t> serving{0};
        std::atomic<std::int32_t> round{0};
    };
    StableList<ActionOrder> actionOrders;

    // Team lists, by team position; appended with the worker lists.
    StableList<std::string> teamTitleList;  // entries never change once appended
    StableList<std::atomic<std::int32_t>> teamReadyFlags;

    // Guards a worker's drawing and measuring on the drawing panel.
    Lock drawPanelLock;
    // Guards adding a worker, a worker's reading and clearing of its own list
    // entries, and stopping all workers.
    Lock workerListLock;
    // Guards the search for a free tile together with the move onto it, so two
    // windows placed at once (the start on the user-interface thread, a
    // selling run on its worker) never take the same tile.
    Lock placementLock;

    // What workers read of the main window, at the moment of use.
    WorkerSettings settings;
    FishSelection fishSelection;

    // The run that started the workers now listed, from the first start after
    // a stop until the next stop. Set and reset only by the user-interface
    // thread: made before the run's first thread starts, reset by the stop
    // only once every thread of the run has been joined. The run's threads
    // read it (to start and join a worker's short-lived threads), which is
    // safe because it never changes while one of them runs.
    std::unique_ptr<AutomationRun> run;

    // What the user-interface thread is in the middle of. A hotkey can arrive
    // meanwhile (in the message loop of a start's refusal box), but a start
    // and a stop never nest: a stop asked for during a start is kept and runs
    // as soon as the start returns; anything else asked for meanwhile is
    // ignored. User-interface thread only.
    StartStopPhase startStopPhase = StartStopPhase::Idle;
    bool stopAskedDuringStart = false;

    // Empties the per-run lists; only when no thread of the run is left.
    void clearRunLists();
};

}  // namespace fr
