#include "game/window_keys.h"

namespace fr {

bool bringToForegroundForKeys(Platform& p, WindowHandle window) {
    p.setForegroundWindow(window);
    return p.foregroundWindow() == window;
}

}  // namespace fr
