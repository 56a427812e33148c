// Starting and stopping the automation. The start checks every game window
// chosen in the team slots, places the windows on their tiles and starts one
// worker per window, team by team; each worker fishes, or sells on the selling
// map, and gives its window back when it ends. The stop ends every worker and
// gives every game window back to the user in a usable state.
//
// Both run on the user-interface thread (the hotkeys call them), and neither
// nests in the other: a stop asked for while a start runs (from the message
// loop of its refusal box) runs as soon as the start returns; a start asked
// for while either runs, or a stop while a stop runs, does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "automation/fishing_worker.h"
#include "platform/platform.h"

namespace fr {

inline constexpr int kTeamSlotCount = 20;
inline constexpr int kSlotsPerTeam = 5;

// The main window's twenty team slots, as the start and the stop reach them.
class TeamSlotControls {
public:
    // The game window chosen in slot n (1 to 20); 0 when none is chosen.
    // User-interface thread only.
    virtual WindowHandle chosenWindow(int slot) = 0;
    // User-interface thread only.
    virtual void setSlotEnabled(int slot, bool enabled) = 0;
    // Has task run on the user-interface thread later; returns at once and
    // never waits for that thread. Any thread.
    virtual void postToUiThread(std::function<void()> task) = 0;

protected:
    ~TeamSlotControls() = default;
};

// What the start, the stop and the workers need; outlives every worker.
struct AutomationServices {
    WorkerContext worker;
    TeamSlotControls& slots;
    // The worker a fishing window's thread makes (a plain FishingWorker unless set).
    std::function<std::unique_ptr<FishingWorker>(const WorkerContext&)> makeFishingWorker;
    // The run of a window on the selling map (sellFish unless set).
    std::function<void(const WorkerContext&, WindowHandle, DeviceContext)> sell;
};

// Stage 1 waits this long for the game's white prompt marks to go before it
// refuses the window: the user interface takes no hotkey meanwhile.
inline constexpr int kPromptMarksLimitMs = 10000;

// The start hotkey's callback.
void startAutomation(AutomationServices& s);

// Sounds the start beep and starts the worker of one window, recording it on
// the run's lists; gives its worker index. User-interface thread only.
std::int32_t startWindowWorker(AutomationServices& s, WindowHandle window);

// The body of worker workerIndex's thread.
void runWindowWorker(AutomationServices& s, std::int32_t workerIndex);

// Enables each team slot whose chosen window is this one, unless a later
// start drives the window again; what an ended worker posts to the
// user-interface thread.
void enableSlotsOfReleasedWindow(AutomationServices& s, WindowHandle window);

// The stop hotkey's callback.
void stopAutomation(AutomationServices& s);

}  // namespace fr
