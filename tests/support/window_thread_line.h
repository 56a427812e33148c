// Waiting, in a Win32 test, until what was left in a window thread's line of
// calls (while the thread did not answer) has been handed to it.
#pragma once

#include <windows.h>

#include "platform/win32/window_thread_calls.h"

namespace fr::test {

// Waits until the thread's line of calls has been served; false after limitMs.
inline bool lineServed(DWORD threadId, DWORD limitMs) {
    const DWORD t0 = GetTickCount();
    while (win32::WindowThreadCalls::shared().inLine(threadId) != 0) {
        if (GetTickCount() - t0 > limitMs) return false;
        Sleep(10);
    }
    return true;
}

}  // namespace fr::test
