// The start and stop hotkeys: key names, modifier codes, the key-down rules of
// the hotkey window's edit boxes, loading and saving section "程序" of the
// settings file, and registering both hotkeys on the main window. The windows
// themselves are the main window's; here they are reached through small
// interfaces so the rules can be tested without a desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/byte_file.h"
#include "platform/hotkey_registrar.h"
#include "shell/process_state.h"
#include "platform/user_dialogs.h"

namespace fr {

enum HotkeyEntry : int { kStartHotkey = 0, kStopHotkey = 1 };

inline constexpr std::int32_t kDefaultStartKey = 122;  // F11
inline constexpr std::int32_t kDefaultStopKey = 35;    // End
inline constexpr std::int32_t kKeyShift = 16;
inline constexpr std::int32_t kKeyCtrl = 17;
inline constexpr std::int32_t kKeyAlt = 18;

// The name of a virtual-key code as the hotkey window shows it; "" for a code
// without a name.
std::string keyCodeToName(std::int32_t key);

// A modifier code (1 Ctrl + 2 Shift + 4 Alt) as Win32 modifier flags (MOD_ALT 1,
// MOD_CONTROL 2, MOD_SHIFT 4); -1 for a code outside 0 to 7, which the program
// never writes and which is refused rather than guessed at.
std::int32_t modifierFlags(std::int32_t modifierCode);
// "Ctrl + ", "Alt + Shift + ", ...; "" for 0 and codes outside 0 to 7.
std::string modifierPrefix(std::int32_t modifierCode);
// One space, the prefix, the key's name: how a combination is shown.
std::string combinationText(std::int32_t modifierCode, std::int32_t key);

// The hotkey window while it is open.
class HotkeyWindowView {
public:
    virtual ~HotkeyWindowView() = default;
    virtual void setBoxText(HotkeyEntry entry, const std::string& text) = 0;
    virtual void close() = 0;
};

// Registers a combination under the next id of the run and records it; the new
// id, or 0 when the system refused it, the key is 0 (a modifier typed alone)
// or the modifier code is outside 0 to 7.
std::int32_t registerHotkeyCallback(HotkeyTables& tables, HotkeyRegistrar& registrar, WindowHandle window,
                                    std::int32_t modifierCode, std::int32_t key, std::function<void()> callback);

// A WM_HOTKEY with this id: runs the callback of its record; false when no
// record has the id.
bool dispatchHotkey(const HotkeyTables& tables, std::int32_t id);

// A key-down in the edit box of entry with the modifier state (1 Ctrl, 2 Shift,
// 4 Alt held, not counting the key itself): changes the table at once and
// returns the box's new text.
std::string onHotkeyEditKeyDown(HotkeyTables& tables, HotkeyEntry entry, std::int32_t key, std::int32_t state);

// Reads section "程序" into the table; fills the boxes when the window is open.
void loadHotkeySettings(HotkeyTables& tables, ByteFile& settings, HotkeyWindowView* openWindow);

// Registers both hotkeys on the main window and, when both succeed, saves them
// to section "程序" (closing the window and confirming when it is open). A
// combination that cannot be registered is reported and the hotkey's previous
// combination is registered again, so a hotkey that worked keeps working; the
// file is then left as it was. True when both were registered.
bool applyHotkeySettings(HotkeyTables& tables, HotkeyRegistrar& registrar, WindowHandle mainWindow, ByteFile& settings,
                         UserDialogs& dialogs, HotkeyWindowView* openWindow);

}  // namespace fr
