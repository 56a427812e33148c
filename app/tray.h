// The hidden window that owns the tray icon and the menu "托盘菜单" for the
// whole run. The icon comes back when the shell restarts ("TaskbarCreated").
#pragma once

#include <functional>

#include "platform/win32/scoped_win.h"

namespace fr::win32 {

struct TrayHooks {
    std::function<void()> showProgram;       // double click, "打开程序"
    std::function<void()> openDownloadPage;  // "打开下载地址"
    std::function<void()> exitRequested;     // "退出程序"
};

class TrayHost {
public:
    explicit TrayHost(TrayHooks hooks);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // Creates the hidden window and adds the icon with the tooltip "Korvane".
    bool create();
    void removeIcon();
    // Closes the window at once.
    void close();
    HWND handle() const { return window_; }

private:
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM) noexcept;
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    bool addIcon();
    void popupMenu();

    TrayHooks hooks_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    UINT taskbarCreated_ = 0;
    bool iconShown_ = false;
};

}  // namespace fr::win32
