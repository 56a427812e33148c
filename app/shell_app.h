// The program as the user meets it: start-up (hotkey defaults, the display
// check, the update check, the tray, the main window, the hotkeys), the one
// message loop, the automation's start and stop on the hotkeys, and the
// confirmed exit.
#pragma once

#include <functional>

#include "shell/process_state.h"

namespace fr::win32 {

// The automation's entry points, which the hotkeys and the exit call.
struct AutomationEntryPoints {
    std::function<void()> start;              // the start hotkey
    std::function<void()> stop;               // the stop hotkey
    std::function<void()> stopWorkerThreads;  // exit: end every worker first
};

// Runs the program on the calling (user-interface) thread until it ends;
// gives the process exit code.
int runShell(ProcessState& state);

}  // namespace fr::win32
