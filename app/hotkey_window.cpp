/*
 * Builds and runs a modal window with two read-only edit boxes that record a key combination each,
 * plus an apply button. runModal creates the controls, points both boxes at boxProc, lets
 * actions_.load fill them, then runs its own message loop until close() sets done_. boxProc turns
 * each key-down into boxKeyDown, which remaps number-pad keys, works out the modifier state
 * without the pressed key, and writes the text that actions_.keyDown returns into the box.
 * WM_NCDESTROY clears the stored handles, so the final DestroyWindow in runModal and the
 * destructor never act on the same window twice.
 */
#include "app/hotkey_window.h"

#include "platform/win32/gbk_text.h"
#include "platform/win32/ui_font.h"
#include "shell/ui_texts.h"

namespace fr::win32 {

namespace {
// Client size only; AdjustWindowRectEx in runModal adds the caption and border for the chosen
// style.
constexpr int kClientWidth = 256;  // designed 262 x 113 less the frame
constexpr int kClientHeight = 88;
}  // namespace

// GetKeyState's high bit means the key is down. Example: Ctrl and Shift are held and the key is
// VK_SHIFT, so Shift is skipped and the result is 1; Alt pressed alone gives 0.
int modifierStateExcluding(int key) {
    auto held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
    int state = 0;
    if (key != VK_CONTROL && held(VK_CONTROL)) state += 1;
    if (key != VK_SHIFT && held(VK_SHIFT)) state += 2;
    if (key != VK_MENU && held(VK_MENU)) state += 4;
    return state;
}

// Example: VK_NUMPAD3 becomes '3'. Number-pad minus, point and slash become 189, 190 and 191.
// Every other key, VK_ADD and VK_MULTIPLY included, passes through unchanged.
int remapNumberPad(int key) {
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return '0' + (key - VK_NUMPAD0);
    if (key == VK_SUBTRACT) return 189;
    if (key == VK_DECIMAL) return 190;
    if (key == VK_DIVIDE) return 191;
    return key;
}

HotkeyWindow::HotkeyWindow(Actions actions) : actions_(std::move(actions)) {}

// Once WM_NCDESTROY has run, window_ is null, so a window that runModal already destroyed is not
// destroyed again.
HotkeyWindow::~HotkeyWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (font_ != nullptr) DeleteObject(font_);
}

void HotkeyWindow::runModal(HWND owner) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The class is registered once per process. If registration fails, the call returns before
    // anything is shown, and the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &HotkeyWindow::proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kHotkeyWindowClass;
        if (RegisterClassExW(&wc) == 0) return;
        registered = true;
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT r{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_APPWINDOW);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Passing this as the creation parameter lets proc bind the object at WM_NCCREATE. Only then
    // can handle() receive the window's messages.
    window_ = CreateWindowExW(WS_EX_APPWINDOW, kHotkeyWindowClass, widenGbk(texts::kHotkeyWindowCaption).c_str(), style,
                              (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                              owner, nullptr, instance, this);
    // On failure the owner was never disabled, so the early return leaves it usable.
    if (window_ == nullptr) return;
    font_ = createUiFont();
    auto make = [&](const wchar_t* cls, const std::string& text, DWORD st, int x, int y, int cw, int ch, int id,
                    DWORD ex) {
        HWND c = CreateWindowExW(ex, cls, widenGbk(text).c_str(), WS_CHILD | WS_VISIBLE | st, x, y, cw, ch, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return c;
    };
    // Labels use id 0; only the boxes and the button need ids for WM_COMMAND.
    make(L"STATIC", texts::kStartKeyLabel, 0, 8, 6, 48, 24, 0, 0);
    startBox_ = make(L"EDIT", "", ES_READONLY | WS_TABSTOP, 56, 8, 192, 20, kStartKeyBox, WS_EX_CLIENTEDGE);
    make(L"STATIC", texts::kStopKeyLabel, 0, 8, 30, 48, 24, 0, 0);
    stopBox_ = make(L"EDIT", "", ES_READONLY | WS_TABSTOP, 56, 32, 192, 20, kStopKeyBox, WS_EX_CLIENTEDGE);
    make(L"BUTTON", texts::kApplyHotkeys, BS_PUSHBUTTON | WS_TABSTOP, 92, 58, 80, 25, kApplyHotkeysButton, 0);
    // The boxes see every key-down, system keys included, before the default
    // edit procedure can act on them.
    editProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(startBox_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HotkeyWindow::boxProc)));
    // Only the start box's original procedure is kept. Both boxes are EDIT controls, and boxProc
    // forwards both to that one procedure.
    SetWindowLongPtrW(stopBox_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HotkeyWindow::boxProc));
    // boxProc finds this object through GWLP_USERDATA; until it is set, boxProc falls back to
    // DefWindowProcW.
    SetWindowLongPtrW(startBox_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(stopBox_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // Runs before the window is shown, so the boxes already hold the current combinations through
    // setBoxText.
    if (actions_.load) actions_.load(*this);

    // Modal: the owner takes no input until this window is gone.
    if (owner != nullptr) EnableWindow(owner, FALSE);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    SetFocus(startBox_);
    done_ = false;
    MSG msg;
    while (!done_) {
        // A null window filter takes every message of this thread. The owner's messages, WM_HOTKEY
        // among them, are therefore still dispatched while this window is open.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The quit belongs to the program's own loop, which would never
            // see it otherwise: post it again and leave.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        // Esc closes the window whatever control has the focus; the button
        // would swallow it.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && window_ != nullptr &&
            (msg.hwnd == window_ || IsChild(window_, msg.hwnd))) {
            // The Escape key-down is consumed here and never dispatched; the loop then sees done_
            // and ends.
            close();
            continue;
        }
        // The WM_CHAR messages that TranslateMessage generates are discarded by boxProc.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The owner is re-enabled before this window is destroyed, so activation can return to the
    // owner and not to another program.
    if (owner != nullptr) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
    if (window_ != nullptr) DestroyWindow(window_);
}

void HotkeyWindow::setBoxText(HotkeyEntry entry, const std::string& text) {
    HWND box = entry == kStartHotkey ? startBox_ : stopBox_;
    if (box != nullptr) SetWindowTextW(box, widenGbk(text).c_str());
}

// Hiding the window does not wake the blocked GetMessageW. The WM_NULL post does, so the loop sees
// done_ at once. With window_ null, the post goes to the thread's queue.
void HotkeyWindow::close() {
    done_ = true;
    if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
    PostMessageW(window_, WM_NULL, 0, 0);
}

// Without a keyDown action the box text stays as it is. The modifier state is taken from the raw
// key before remapping. Example: Ctrl held plus number-pad 5 gives code '5' and state 1.
void HotkeyWindow::boxKeyDown(HWND box, int key) {
    if (!actions_.keyDown) return;
    const HotkeyEntry entry = box == stopBox_ ? kStopHotkey : kStartHotkey;
    const int code = remapNumberPad(key);
    setBoxText(entry, actions_.keyDown(entry, code, modifierStateExcluding(key)));
}

LRESULT CALLBACK HotkeyWindow::boxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    auto* self = reinterpret_cast<HotkeyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The loop in runModal only catches Escape as WM_KEYDOWN; this branch also closes on
            // the WM_SYSKEYDOWN form.
            if (wp == VK_ESCAPE) {
                self->close();
            } else {
                // Alt and F10 arrive as WM_SYSKEYDOWN. Returning 0 keeps them from the edit
                // control and from the system menu.
                self->boxKeyDown(hwnd, static_cast<int>(wp));
            }
            return 0;
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return 0;  // nothing typed reaches the box's text or the menu
        case WM_GETDLGCODE:
            // Asks for every key, Tab and Enter included, so none of them is taken for navigation.
            return DLGC_WANTALLKEYS;
        default:
            // Painting, focus and mouse messages keep the normal edit behaviour.
            return CallWindowProcW(self->editProc_, hwnd, msg, wp, lp);
    }
}

// Messages sent before WM_NCCREATE find no object and go to DefWindowProcW.
LRESULT CALLBACK HotkeyWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<HotkeyWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HotkeyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->handle(hwnd, msg, wp, lp);
}

LRESULT HotkeyWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            // Only a click on the apply button counts; other notifications are ignored.
            if (LOWORD(wp) == kApplyHotkeysButton && HIWORD(wp) == BN_CLICKED && actions_.apply) actions_.apply(*this);
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE) close();
            return 0;
        case WM_CLOSE:
            // The close box only hides the window and ends the loop; runModal destroys it
            // afterwards.
            close();
            return 0;
        case WM_NCDESTROY:
            // With the handles null, isOpen reports false and setBoxText does nothing. Later
            // messages go to DefWindowProcW.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            window_ = nullptr;
            startBox_ = stopBox_ = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fr::win32
