#include "game/window_keys.h"

namespace fr {

namespace {

// A switch to another program's window can land a little after the call
// (under wine the window's own thread activates it when it gets to its
// messages). Asking only once made every try fail while two workers took
// turns at the foreground, and no key was pressed for tens of seconds.
constexpr int kSwitchChecks = 10;
constexpr int kSwitchCheckMs = 10;

}  // namespace

bool bringToForegroundForKeys(Platform& p, WindowHandle window) {
    p.setForegroundWindow(window);
    for (int k = 0;; ++k) {
        if (p.foregroundWindow() == window) return true;
        if (k == kSwitchChecks) return false;
        p.sleep(kSwitchCheckMs);
    }
}

}  // namespace fr
