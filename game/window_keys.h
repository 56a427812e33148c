// Keys reach whatever window has the keyboard, so every key the program
// presses for a game window goes through this check: the window is brought to
// the foreground and must really be there before a key is pressed. A refused
// switch (another program kept the focus) presses nothing; the callers' loops
// look at the game again and retry.
#pragma once

#include "platform/platform.h"

namespace fr {

// SetForegroundWindow, then true only when the window is the foreground window
// within 100 ms.
bool bringToForegroundForKeys(Platform& p, WindowHandle window);

}  // namespace fr
