#include "platform/win32/win32_hotkeys.h"

#include "platform/win32/scoped_win.h"

namespace fr::win32 {

bool Win32HotkeyRegistrar::registerHotkey(WindowHandle window, std::int32_t id, std::int32_t flags, std::int32_t key) {
    return RegisterHotKey(reinterpret_cast<HWND>(window), id, static_cast<UINT>(flags), static_cast<UINT>(key)) != 0;
}

void Win32HotkeyRegistrar::unregisterHotkey(WindowHandle window, std::int32_t id) {
    // An id that is not registered removes nothing; there is nothing to report.
    UnregisterHotKey(reinterpret_cast<HWND>(window), id);
}

}  // namespace fr::win32
