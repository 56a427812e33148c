/*
 * Keeps a tray icon and its menu alive through a hidden window for the program's whole run, and
 * passes the user's choices to the three TrayHooks. create registers the window class once, makes
 * the window with this object as its creation parameter, loads the icon and adds it. proc then
 * sends every message to handle, which answers icon clicks, adds the icon again when the taskbar
 * is recreated, and forgets the window as it is destroyed. The destructor removes the icon before
 * closing the window, because removal needs the window handle.
 */
#include "app/tray.h"

#include <shellapi.h>

#include <cwchar>

#include "platform/win32/gbk_text.h"
#include "shell/ui_texts.h"

namespace fr::win32 {

namespace {
const wchar_t kClassName[] = L"FennrakeTrayHost";
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
enum MenuId : UINT { kMenuOpen = 1, kMenuDownload = 2, kMenuExit = 3 };
}  // namespace

TrayHost::TrayHost(TrayHooks hooks) : hooks_(std::move(hooks)) {}

TrayHost::~TrayHost() {
    removeIcon();
    close();
    if (icon_ != nullptr) DestroyIcon(icon_);
}

bool TrayHost::create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Function-level static: the class is registered once per process, so a second TrayHost reuses
    // it, and a failed registration leaves it false so the next create tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TrayHost::proc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        if (RegisterClassExW(&wc) == 0) return false;
        registered = true;
    }
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    // Never shown; it exists to receive the icon's and the menu's messages.
    window_ = CreateWindowExW(0, kClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return false;
    icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 48, 48, 0));
    return addIcon();
}

bool TrayHost::addIcon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon_;
    const std::wstring tip = widenGbk(texts::kEditionName);
    // The copy stops one short of szTip's length, and the zeroed struct leaves that last element
    // 0, so a tooltip longer than the field is cut but still terminated.
    wcsncpy(data.szTip, tip.c_str(), sizeof data.szTip / sizeof data.szTip[0] - 1);
    iconShown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return iconShown_;
}

void TrayHost::removeIcon() {
    if (!iconShown_ || window_ == nullptr) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
    iconShown_ = false;
}

void TrayHost::close() {
    if (window_ != nullptr) DestroyWindow(window_);
}

void TrayHost::popupMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kMenuOpen, widenGbk(texts::kTrayOpen).c_str());
    AppendMenuW(menu, MF_STRING, kMenuDownload, widenGbk(texts::kTrayDownload).c_str());
    AppendMenuW(menu, MF_STRING, kMenuExit, widenGbk(texts::kTrayExit).c_str());
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its owner is in front.
    SetForegroundWindow(window_);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
    // Together with SetForegroundWindow above, this posted empty message is the usual Win32 step
    // that lets a tray menu close and open again properly.
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // With TPM_RETURNCMD the chosen id is returned instead of sent; 0, when the menu is dismissed,
    // falls to default.
    switch (chosen) {
        case kMenuOpen:
            if (hooks_.showProgram) hooks_.showProgram();
            break;
        case kMenuDownload:
            if (hooks_.openDownloadPage) hooks_.openDownloadPage();
            break;
        case kMenuExit:
            if (hooks_.exitRequested) hooks_.exitRequested();
            break;
        default:
            break;
    }
}

LRESULT CALLBACK TrayHost::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // The TrayHost pointer passed to CreateWindowExW is stored at WM_NCCREATE; messages that
    // arrive before it find no pointer and go to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<TrayHost*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TrayHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->handle(hwnd, msg, wp, lp);
}

LRESULT TrayHost::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kTrayMessage) {
        switch (LOWORD(lp)) {
            case WM_LBUTTONDBLCLK:
                if (hooks_.showProgram) hooks_.showProgram();
                break;
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU:
                popupMenu();
                break;
            default:  // a single left click does nothing
                break;
        }
        return 0;
    }
    // RegisterWindowMessageW gives 0 on failure; without this check, the WM_NULL posted after
    // every menu would add the icon again.
    if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
        // The shell restarted and forgot every icon: add ours again.
        iconShown_ = false;
        addIcon();
        return 0;
    }
    // Once window_ is cleared here, the destructor's close and removeIcon do nothing after the
    // window is gone.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window_ = nullptr;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fr::win32
