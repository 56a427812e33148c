// RegisterHotKey and UnregisterHotKey on a window carried as a WindowHandle.
// WM_HOTKEY reaches the window's own procedure, which hands the id to
// the shell's hotkey dispatch.
#pragma once

#include "platform/hotkey_registrar.h"

namespace fr::win32 {

class Win32HotkeyRegistrar : public HotkeyRegistrar {
public:
    bool registerHotkey(WindowHandle window, std::int32_t id, std::int32_t flags, std::int32_t key) override;
    void unregisterHotkey(WindowHandle window, std::int32_t id) override;
};

}  // namespace fr::win32
