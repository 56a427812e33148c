// The hotkey window "请设置热键": two read-only boxes that capture the key-downs
// typed into them (system keys such as Alt and F10 too) and a button that
// applies the combinations. Opened as a modal window over the main window.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/scoped_win.h"
#include "shell/hotkeys.h"

namespace fr::win32 {

inline constexpr wchar_t kHotkeyWindowClass[] = L"FennrakeHotkeyWindow";
// Control ids of the hotkey window's boxes and button.
enum HotkeyControlId : int { kStartKeyBox = 1, kStopKeyBox = 2, kApplyHotkeysButton = 10 };

class HotkeyWindow : public HotkeyWindowView {
public:
    struct Actions {
        std::function<void(HotkeyWindowView&)> load;   // fills the table and the boxes
        std::function<void(HotkeyWindowView&)> apply;  // registers and saves
        // A key-down typed into a box: returns the box's new text.
        std::function<std::string(HotkeyEntry, int key, int state)> keyDown;
    };

    explicit HotkeyWindow(Actions actions);
    ~HotkeyWindow() override;
    HotkeyWindow(const HotkeyWindow&) = delete;
    HotkeyWindow& operator=(const HotkeyWindow&) = delete;

    // Shows the window modally over owner; returns once it has been closed.
    void runModal(HWND owner);
    bool isOpen() const { return window_ != nullptr; }
    HWND handle() const { return window_; }

    // HotkeyWindowView
    void setBoxText(HotkeyEntry entry, const std::string& text) override;
    void close() override;

private:
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM) noexcept;
    static LRESULT CALLBACK boxProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void boxKeyDown(HWND box, int key);

    Actions actions_;
    HWND window_ = nullptr;
    HWND startBox_ = nullptr;
    HWND stopBox_ = nullptr;
    HFONT font_ = nullptr;
    WNDPROC editProc_ = nullptr;
    bool done_ = false;
};

// The modifier state of a key-down: 1 Ctrl, 2 Shift, 4 Alt held, where the key
// being pressed does not count itself.
int modifierStateExcluding(int key);
// The number-pad digits arrive as the digits, its minus, point and slash as
// the main keyboard's.
int remapNumberPad(int key);

}  // namespace fr::win32
