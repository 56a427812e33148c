// Global hotkeys registered on a window (Win32: RegisterHotKey and
// UnregisterHotKey); the shell's hotkey rules work through this.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace fr {

class HotkeyRegistrar {
public:
    virtual ~HotkeyRegistrar() = default;
    virtual bool registerHotkey(WindowHandle window, std::int32_t id, std::int32_t flags, std::int32_t key) = 0;
    virtual void unregisterHotkey(WindowHandle window, std::int32_t id) = 0;
    // The first successful registration of the run: from now on the window's
    // procedure must hand WM_HOTKEY to the shell's dispatch.
    virtual void firstRegistration(WindowHandle window) { (void)window; }
};

}  // namespace fr
