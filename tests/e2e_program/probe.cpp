// fr_e2e_probe.exe: what a test driving fennrake.exe from outside needs to see
// of the desktop and cannot get from X: the program's main window and its team
// slots, its message boxes, and the game windows' state. One question per run,
// answered on stdout in UTF-8; the exit code says whether the answer exists.
//
//   main                     the main window's handle (1 when none)
//   slot-rect N              slot N's screen rectangle: left top right bottom
//   slot-items N             the items of slot N's list, one a line
//   slot-chosen N            the text of slot N's current item
//   slot-enabled N           1 or 0
//   hotkey-button-rect       the screen rectangle of the main window's button
//                            that opens the hotkey window
//   hotkey-window            while the hotkey window is open: whether it is
//                            enabled (1 or 0), then the start box's and the
//                            stop box's texts, one a line
//   hotkey-rect start|stop|apply  the screen rectangle of that control of the
//                            open hotkey window
//   fish-ticked K            1 when fish box K (1..10) is ticked
//   list-point NAME          while a slot's list is dropped down: the screen
//                            point of its first item whose text begins with NAME
//   box [MS]                 waits for a message box of the program, prints its
//                            caption and its text (line breaks as \r\n)
//   box-answer ok|cancel     answers the program's message box
//   boxes                    how many message boxes the program shows
//   box-texts                the texts of the program's message boxes, one a line
//   box-rect                 the screen rectangle of the program's message box
//   games                    one line per game window: handle, enabled, topmost,
//                            left top right bottom, chat window shown, title
//   answers [MS]             1 when the main window's thread answers in time
//   foreground-main          makes the main window the foreground window, as a
//                            user's click on it does; 1 when it is within a second
//   foreground-hotkey        the same for the open hotkey window
//   close                    asks the main window to close (the close box)
//   main-move X Y            moves the main window's top-left to (X, Y), as a
//                            user drags it out of the way
//   wait-gone [MS]           1 when the main window is gone in time
//   keys                     whether Alt and the left button are held: 2 numbers
//   game-window NAME W H MS [X Y]  shows a game window of its own with a
//                            client area of W x H for MS milliseconds (a client
//                            of a size the program must refuse), its top-left at
//                            (X, Y) (700, 300 unless given)
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMainClass[] = L"FennrakeMainWindow";
constexpr wchar_t kGameClass[] = L"WSGAME";
constexpr wchar_t kChatClass[] = L"WSCHAT";
constexpr int kSlotFirstId = 100;
constexpr int kFishFirstId = 200;
constexpr int kHotkeyButtonId = 330;
constexpr wchar_t kHotkeyWindowClass[] = L"FennrakeHotkeyWindow";
constexpr int kStartKeyBoxId = 1;
constexpr int kStopKeyBoxId = 2;
constexpr int kApplyHotkeysId = 10;

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Line breaks written out, so a box's text stays on one line of the answer.
std::string oneLine(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::wstring className(HWND w) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

std::wstring textOf(HWND w) {
    wchar_t buf[2048] = {};
    // WM_GETTEXT crosses processes for standard controls.
    SendMessageTimeoutW(w, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, nullptr);
    return buf;
}

HWND mainWindow() {
    return FindWindowW(kMainClass, nullptr);
}

DWORD processOf(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid;
}

std::vector<HWND> topLevel() {
    std::vector<HWND> all;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) all.push_back(w);
    return all;
}

std::vector<HWND> boxesOf(DWORD pid) {
    std::vector<HWND> boxes;
    for (HWND w : topLevel()) {
        if (processOf(w) == pid && IsWindowVisible(w) && className(w) == L"#32770") boxes.push_back(w);
    }
    return boxes;
}

BOOL CALLBACK staticTextStep(HWND child, LPARAM lp) {
    if (className(child) == L"Static") {
        const std::wstring t = textOf(child);
        if (!t.empty()) *reinterpret_cast<std::wstring*>(lp) = t;
    }
    return TRUE;
}

std::wstring boxText(HWND box) {
    std::wstring text;
    EnumChildWindows(box, &staticTextStep, reinterpret_cast<LPARAM>(&text));
    return text;
}

struct ChatSearch {
    HWND chat = nullptr;
};

BOOL CALLBACK chatStep(HWND w, LPARAM lp) {
    if (className(w) == kChatClass) {
        reinterpret_cast<ChatSearch*>(lp)->chat = w;
        return FALSE;
    }
    return TRUE;
}

// The game's chat window lives on the game window's thread.
HWND chatOf(HWND game) {
    ChatSearch search;
    EnumThreadWindows(GetWindowThreadProcessId(game, nullptr), &chatStep, reinterpret_cast<LPARAM>(&search));
    return search.chat;
}

// The program's hotkey window while it shows.
HWND hotkeyWindowOf(DWORD pid) {
    for (HWND w : topLevel()) {
        if (processOf(w) == pid && IsWindowVisible(w) && className(w) == kHotkeyWindowClass) return w;
    }
    return nullptr;
}

void printScreenRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
}

HWND slotOf(HWND main, int n) {
    return GetDlgItem(main, kSlotFirstId + n - 1);
}

LRESULT CALLBACK plainProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return DefWindowProcW(w, message, wParam, lParam);
}

int showGameWindow(const std::wstring& name, int width, int height, int ms, POINT at) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = plainProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    c.lpszClassName = kGameClass;
    RegisterClassExW(&c);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    const std::wstring title = L"梦幻西游ONLINE - 一区 - " + name + L"[1900]";
    HWND w = CreateWindowExW(0, kGameClass, title.c_str(), style, at.x, at.y, r.right - r.left, r.bottom - r.top,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (w == nullptr) {
        std::fprintf(stderr, "game-window: no window made (error %lu)\n", GetLastError());
        return 1;
    }
    ShowWindow(w, SW_SHOWNOACTIVATE);
    // Only this timer ends it: a timer of any other window of the thread must not.
    const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(ms), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) break;
        DispatchMessageW(&msg);
    }
    DestroyWindow(w);
    return 0;
}

int intArg(int argc, wchar_t** argv, int i, int fallback) {
    return argc > i ? _wtoi(argv[i]) : fallback;
}

int run(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring cmd = argv[1];
    HWND main = mainWindow();
    if (cmd == L"games") {
        for (HWND w : topLevel()) {
            if (className(w) != kGameClass || !IsWindowVisible(w)) continue;
            RECT r{};
            GetWindowRect(w, &r);
            const HWND chat = chatOf(w);
            std::printf("%llu %d %d %ld %ld %ld %ld %d %s\n",
                        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(w)),
                        IsWindowEnabled(w) ? 1 : 0, (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 ? 1 : 0,
                        r.left, r.top, r.right, r.bottom, chat != nullptr && IsWindowVisible(chat) ? 1 : 0,
                        utf8(textOf(w)).c_str());
        }
        return 0;
    }
    if (cmd == L"keys") {
        std::printf("%d %d\n", (GetAsyncKeyState(VK_MENU) & 0x8000) != 0 ? 1 : 0,
                    (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 ? 1 : 0);
        return 0;
    }
    if (cmd == L"game-window" && argc > 5)
        return showGameWindow(argv[2], _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]),
                              POINT{intArg(argc, argv, 6, 700), intArg(argc, argv, 7, 300)});
    if (cmd == L"wait-gone") {
        const int ms = intArg(argc, argv, 2, 10000);
        for (int waited = 0; mainWindow() != nullptr; waited += 50) {
            if (waited >= ms) return 1;
            Sleep(50);
        }
        return 0;
    }
    if (main == nullptr) return 1;
    if (cmd == L"main") {
        std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(main)));
        return 0;
    }
    if (cmd == L"slot-rect" || cmd == L"slot-items" || cmd == L"slot-chosen" || cmd == L"slot-enabled") {
        HWND slot = slotOf(main, intArg(argc, argv, 2, 1));
        if (slot == nullptr) return 1;
        if (cmd == L"slot-rect") {
            printScreenRect(slot);
        } else if (cmd == L"slot-enabled") {
            std::printf("%d\n", IsWindowEnabled(slot) ? 1 : 0);
        } else {
            const LRESULT current = SendMessageW(slot, CB_GETCURSEL, 0, 0);
            const int n = static_cast<int>(SendMessageW(slot, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                if (cmd == L"slot-chosen" && i != current) continue;
                wchar_t text[256] = {};
                SendMessageW(slot, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                std::printf("%s\n", utf8(text).c_str());
            }
        }
        return 0;
    }
    if (cmd == L"fish-ticked") {
        HWND box = GetDlgItem(main, kFishFirstId + intArg(argc, argv, 2, 1) - 1);
        if (box == nullptr) return 1;
        std::printf("%d\n", SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    const DWORD pid = processOf(main);
    if (cmd == L"hotkey-button-rect") {
        HWND button = GetDlgItem(main, kHotkeyButtonId);
        if (button == nullptr) return 1;
        printScreenRect(button);
        return 0;
    }
    if (cmd == L"hotkey-window" || cmd == L"hotkey-rect") {
        HWND window = hotkeyWindowOf(pid);
        if (window == nullptr) return 1;
        if (cmd == L"hotkey-window") {
            std::printf("%d\n%s\n%s\n", IsWindowEnabled(window) ? 1 : 0,
                        utf8(textOf(GetDlgItem(window, kStartKeyBoxId))).c_str(),
                        utf8(textOf(GetDlgItem(window, kStopKeyBoxId))).c_str());
            return 0;
        }
        const std::wstring part = argc > 2 ? argv[2] : L"";
        const int id = part == L"start" ? kStartKeyBoxId : part == L"stop" ? kStopKeyBoxId : kApplyHotkeysId;
        HWND control = GetDlgItem(window, id);
        if (control == nullptr) return 1;
        printScreenRect(control);
        return 0;
    }
    if (cmd == L"list-point" && argc > 2) {
        const std::wstring name = argv[2];
        for (HWND w : topLevel()) {
            if (processOf(w) != pid || !IsWindowVisible(w) || className(w) != L"ComboLBox") continue;
            const int n = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
            const int top = static_cast<int>(SendMessageW(w, LB_GETTOPINDEX, 0, 0));
            const int height = static_cast<int>(SendMessageW(w, LB_GETITEMHEIGHT, 0, 0));
            for (int i = 0; i < n; ++i) {
                wchar_t text[256] = {};
                SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                if (std::wstring(text).rfind(name, 0) != 0 || (name.empty() && text[0] != 0)) continue;
                RECT client{};
                GetClientRect(w, &client);
                POINT p{client.right / 2, (i - top) * height + height / 2};
                ClientToScreen(w, &p);
                std::printf("%ld %ld\n", p.x, p.y);
                return 0;
            }
        }
        return 1;
    }
    if (cmd == L"box") {
        const int ms = intArg(argc, argv, 2, 10000);
        for (int waited = 0;; waited += 50) {
            const std::vector<HWND> boxes = boxesOf(pid);
            if (!boxes.empty()) {
                Sleep(100);  // its text is set once it shows
                std::printf("%s\n%s\n", utf8(textOf(boxes.front())).c_str(),
                            oneLine(utf8(boxText(boxes.front()))).c_str());
                return 0;
            }
            if (waited >= ms) return 1;
            Sleep(50);
        }
    }
    if (cmd == L"box-answer") {
        const std::vector<HWND> boxes = boxesOf(pid);
        if (boxes.empty()) return 1;
        const bool ok = argc < 3 || std::wstring(argv[2]) != L"cancel";
        PostMessageW(boxes.front(), WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
        return 0;
    }
    if (cmd == L"box-rect") {
        const std::vector<HWND> boxes = boxesOf(pid);
        if (boxes.empty()) return 1;
        printScreenRect(boxes.front());
        return 0;
    }
    if (cmd == L"box-texts") {
        for (HWND box : boxesOf(pid)) std::printf("%s\n", oneLine(utf8(boxText(box))).c_str());
        return 0;
    }
    if (cmd == L"boxes") {
        std::printf("%zu\n", boxesOf(pid).size());
        return 0;
    }
    if (cmd == L"answers") {
        DWORD_PTR result = 0;
        const UINT ms = static_cast<UINT>(intArg(argc, argv, 2, 10000));
        const bool answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ms, &result) != 0;
        std::printf("%d\n", answered ? 1 : 0);
        return answered ? 0 : 1;
    }
    if (cmd == L"foreground-main" || cmd == L"foreground-hotkey") {
        // Wine without a window manager takes no activation from X focus
        // changes, and a focus moved onto another process's window can leave
        // no foreground window at all: keys, hotkeys too, then go nowhere.
        HWND target = cmd == L"foreground-main" ? main : hotkeyWindowOf(pid);
        if (target == nullptr) return 1;
        for (int waited = 0;; waited += 50) {
            if (GetForegroundWindow() == target) {
                std::printf("1\n");
                return 0;
            }
            if (waited >= 1000) {
                std::printf("0\n");
                return 1;
            }
            SetForegroundWindow(target);
            Sleep(50);
        }
    }
    if (cmd == L"main-move" && argc > 3) {
        return SetWindowPos(main, nullptr, _wtoi(argv[2]), _wtoi(argv[3]), 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 1;
    }
    if (cmd == L"close") {
        PostMessageW(main, WM_CLOSE, 0, 0);
        return 0;
    }
    return 2;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const int rc = argv == nullptr ? 2 : run(argc, argv);
    std::fflush(stdout);
    return rc;
}
