// End to end on a real desktop (wine + Xvfb): a game window whose thread
// hangs. gamesim.exe runs one fishing window (its team of one already
// fishing); its command "hang 1 MS" keeps the window's thread from taking any
// message for a while.
//
// First the system calls themselves are measured on the hung window of
// another process, each on a hang of its own: which of them wait for the
// window's thread, and whether the effect of one that returned early lands
// once the thread answers again. Then the program's own calls through the
// Platform: on the hung window each returns within its bound; a window
// steered while it hangs keeps a short line of mouse messages; a band change
// takes the foreground only when made within its bound. Last its start and
// its stop with the window hung: each returns within its bound, and the
// window ends up as it should once it answers.
//
//   e2e_hung.exe JOURNAL   (gamesim reads its commands from control.txt in
//                           the same directory)
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "automation/automation_state.h"
#include "automation/message_lines.h"
#include "automation/start_stop.h"
#include "platform/win32/win32_draw_panel.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_thread_calls.h"
#include "sim/sim_texts.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/window_thread_line.h"

namespace {

using namespace fr;
using e2e::check;

constexpr char kControl[] = "control.txt";

void command(const std::string& line) {
    std::ofstream out(kControl, std::ios::app | std::ios::binary);
    out << line << '\n';
}

HWND hwnd(WindowHandle w) {
    return reinterpret_cast<HWND>(w);
}

bool answers(HWND w, UINT withinMs) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, withinMs, &result) != 0;
}

// Hangs the window's thread for ms and returns once it is seen not answering
// (gamesim reads its command file every 100 ms); false when it never hung.
bool hangFor(HWND w, int ms) {
    command("hang 1 " + std::to_string(ms));
    for (int i = 0; i < 40; ++i) {
        if (!answers(w, 100)) return true;
        Sleep(50);
    }
    return false;
}

// Waits until the window's thread answers again; false after limitMs.
bool answersAgain(HWND w, DWORD limitMs) {
    const DWORD t0 = GetTickCount();
    while (GetTickCount() - t0 < limitMs) {
        if (answers(w, 200)) return true;
    }
    return false;
}

DWORD timed(const std::function<void()>& call) {
    const DWORD t0 = GetTickCount();
    call();
    return GetTickCount() - t0;
}

HWND chatOf(Platform& p, HWND game) {
    for (WindowHandle w : p.threadWindows(p.windowThreadId(reinterpret_cast<WindowHandle>(game))))
        if (p.windowTitle(w) == sim_texts::kChatWindowTitle) return hwnd(w);
    return nullptr;
}

bool topmost(HWND w) {
    return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// One system call on the hung window: how long it took, and whether what it
// asked for shows once the window's thread answers again.
struct Measured {
    const char* call;
    std::function<void()> make;    // puts the window in the state before the call (thread answering)
    std::function<void()> act;     // the call, made while the thread hangs
    std::function<bool()> landed;  // the call's effect shows
};

constexpr int kHangMs = 2500;

// Whether the journal holds a mouse move to the window at lParam.
bool journalHasMove(const std::string& journal, HWND game, LPARAM lParam) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "mouse msg=0x0200 wp=0x00000000 lp=0x%08lX", static_cast<unsigned long>(lParam));
    const std::string head = "hwnd=" + std::to_string(reinterpret_cast<std::uintptr_t>(game)) + " ";
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0 && line.find(tail) != std::string::npos) return true;
    return false;
}

void measureSystemCalls(HWND game, HWND chat, const std::string& journal) {
    const RECT home = rectOf(game);
    const int w = home.right - home.left;
    const int h = home.bottom - home.top;
    std::array<wchar_t, 256> title{};
    int length = -1;
    int copied = -1;
    int internal = -1;
    const std::vector<Measured> calls = {
        {"ShowWindow(chat, SW_HIDE)", [&] { ShowWindow(chat, SW_SHOWNORMAL); }, [&] { ShowWindow(chat, SW_HIDE); },
         [&] { return !IsWindowVisible(chat); }},
        {"ShowWindowAsync(chat, SW_HIDE)", [&] { ShowWindow(chat, SW_SHOWNORMAL); },
         [&] { ShowWindowAsync(chat, SW_HIDE); }, [&] { return !IsWindowVisible(chat); }},
        {"ShowWindowAsync(chat, SW_SHOWNORMAL)", [&] { ShowWindow(chat, SW_HIDE); },
         [&] { ShowWindowAsync(chat, SW_SHOWNORMAL); }, [&] { return IsWindowVisible(chat) != FALSE; }},
        {"SetWindowPos(HWND_TOPMOST)", [&] { SetWindowPos(game, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         [&] { SetWindowPos(game, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, [&] { return topmost(game); }},
        {"SetWindowPos(HWND_TOPMOST, SWP_ASYNCWINDOWPOS)",
         [&] { SetWindowPos(game, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         [&] { SetWindowPos(game, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS); },
         [&] { return topmost(game); }},
        {"MoveWindow", [&] { MoveWindow(game, home.left, home.top, w, h, TRUE); },
         [&] { MoveWindow(game, home.left + 40, home.top + 30, w, h, TRUE); },
         [&] { return rectOf(game).left == home.left + 40 && rectOf(game).top == home.top + 30; }},
        {"SetWindowPos(move, SWP_ASYNCWINDOWPOS)", [&] { MoveWindow(game, home.left, home.top, w, h, TRUE); },
         [&] {
             SetWindowPos(game, nullptr, home.left + 40, home.top + 30, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
         },
         [&] { return rectOf(game).left == home.left + 40 && rectOf(game).top == home.top + 30; }},
        {"EnableWindow(FALSE)", [&] { EnableWindow(game, TRUE); }, [&] { EnableWindow(game, FALSE); },
         [&] { return !IsWindowEnabled(game); }},
        {"SetForegroundWindow", [&] { SetForegroundWindow(GetDesktopWindow()); }, [&] { SetForegroundWindow(game); },
         [&] { return GetForegroundWindow() == game; }},
        {"GetWindowTextLengthW", [] {}, [&] { length = GetWindowTextLengthW(game); }, [&] { return length > 0; }},
        {"GetWindowTextW", [] {}, [&] { copied = GetWindowTextW(game, title.data(), static_cast<int>(title.size())); },
         [&] { return copied > 0; }},
        {"InternalGetWindowText", [] {},
         [&] { internal = InternalGetWindowText(game, title.data(), static_cast<int>(title.size())); },
         [&] { return internal > 0; }},
        {"SendMessageTimeoutW(WM_MOUSEMOVE, 1000 ms)", [] {},
         [&] {
             DWORD_PTR result = 0;
             SendMessageTimeoutW(game, WM_MOUSEMOVE, 0, MAKELPARAM(123, 77), SMTO_ABORTIFHUNG, 1000, &result);
         },
         [&] { return journalHasMove(journal, game, MAKELPARAM(123, 77)); }},
    };
    std::printf("--- system calls on the window of another process whose thread hangs %d ms\n", kHangMs);
    for (const Measured& m : calls) {
        m.make();
        Sleep(200);
        if (!hangFor(game, kHangMs)) {
            check(false, std::string("the window hung for ") + m.call);
            continue;
        }
        const DWORD spent = timed(m.act);
        const bool landedAtOnce = m.landed();
        const bool answered = answersAgain(game, 10000);
        Sleep(100);
        std::printf("%-48s returned after %5lu ms; effect at the return: %s, once answered: %s\n", m.call,
                    static_cast<unsigned long>(spent), landedAtOnce ? "yes" : "no",
                    answered && m.landed() ? "yes" : "no");
        std::fflush(stdout);
    }
    SetWindowPos(game, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    MoveWindow(game, home.left, home.top, w, h, TRUE);
    EnableWindow(game, TRUE);
    ShowWindow(chat, SW_SHOWNORMAL);
}

// The program's own window calls on the hung window: the first waits out the
// bound, the others go on at once, and everything lands, in order, once the
// window answers; on a window that answers, each has taken effect when it
// returns.
void platformCallsOnAHungWindow(Win32Platform& p, HWND game, HWND chat, const std::string& journal) {
    std::printf("--- the program's calls on the hung window\n");
    const WindowHandle w = reinterpret_cast<WindowHandle>(game);
    const WindowHandle c = reinterpret_cast<WindowHandle>(chat);
    const std::string title = p.windowTitle(w);
    const RECT home = rectOf(game);
    const Rect moved{home.left + 40, home.top + 30, home.right + 40, home.bottom + 30};
    constexpr LPARAM kMovePoint = MAKELPARAM(211, 97);
    if (!hangFor(game, 8000)) {
        check(false, "the window hung");
        return;
    }
    const auto bound = static_cast<DWORD>(kWindowAnswerTimeoutMs);
    struct Call {
        const char* what;
        std::function<void()> call;
        DWORD atMost;
    } calls[] = {
        {"disable: waits out the bound", [&] { p.enableWindow(w, false); }, bound + 300},
        {"topmost", [&] { p.setTopmost(w, true); }, 100},
        {"move", [&] { p.moveWindow(w, moved); }, 100},
        {"hide the chat window", [&] { p.showWindow(c, false); }, 100},
        {"mouse move, false", [&] { check(!p.sendMouseMessage(w, WM_MOUSEMOVE, 0, kMovePoint), "not handled"); }, 100},
        {"title, the same as before", [&] { check(p.windowTitle(w) == title, "title read"); }, 100},
        {"foreground", [&] { p.setForegroundWindow(w); }, 100},
    };
    for (const Call& call : calls) {
        const DWORD spent = timed(call.call);
        check(spent <= call.atMost, std::string(call.what) + ": " + std::to_string(spent) + " ms");
    }
    check(IsWindowEnabled(game) && !topmost(game) && IsWindowVisible(chat), "nothing taken effect while it hangs");
    check(answersAgain(game, 15000), "the window answers again");
    Sleep(300);
    const RECT now = rectOf(game);
    check(!IsWindowEnabled(game) && topmost(game), "disabled and topmost once it answers");
    check(now.left == moved.left && now.top == moved.top, "moved once it answers");
    check(!IsWindowVisible(chat), "its chat window hidden once it answers");
    check(journalHasMove(journal, game, kMovePoint), "the mouse move delivered once it answers");

    // Answering, each call has taken effect when it returns.
    p.enableWindow(w, true);
    p.setTopmost(w, false);
    p.moveWindow(w, Rect{home.left, home.top, home.right, home.bottom});
    p.showWindow(c, true);
    check(IsWindowEnabled(game) && !topmost(game) && rectOf(game).left == home.left && IsWindowVisible(chat),
          "an answering window's calls take effect before they return");
}

// Dispatches what the calling thread's own windows were sent.
void pump() {
    for (int round = 0; round < 5; ++round) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(20);
    }
}

// Gives `own` the foreground and waits until it has kept it for half a second.
// A window activated just before handles the focus events of that activation
// through its own thread a little later (under wine, from its X connection),
// and on a busy machine one handled late takes the foreground back.
bool foregroundSettlesOn(HWND own, DWORD limitMs) {
    const DWORD t0 = GetTickCount();
    DWORD heldSince = 0;
    bool holding = false;
    while (GetTickCount() - t0 < limitMs) {
        if (GetForegroundWindow() != own) {
            SetForegroundWindow(own);
            holding = false;
        } else if (!holding) {
            holding = true;
            heldSince = GetTickCount();
        } else if (GetTickCount() - heldSince >= 500) {
            return true;
        }
        pump();
    }
    return false;
}

// The mouse messages that the journal shows the window handled from gamesim's
// tick count `since` on.
struct HandledMouse {
    int moves = 0;
    int downs = 0;
    int ups = 0;
    unsigned lastButton = 0;  // the last left-button message, 0 when none
    int total() const { return moves + downs + ups; }
};

HandledMouse mouseHandledSince(const std::string& journal, HWND game, DWORD since) {
    HandledMouse out;
    const std::string head = "hwnd=" + std::to_string(reinterpret_cast<std::uintptr_t>(game)) + " ";
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(head, 0) != 0) continue;
        unsigned long t = 0;
        unsigned message = 0;
        if (std::sscanf(line.c_str() + head.size(), "t=%lu mouse msg=0x%x", &t, &message) != 2) continue;
        if (t < since) continue;
        if (message == WM_MOUSEMOVE) ++out.moves;
        if (message == WM_LBUTTONDOWN) ++out.downs;
        if (message == WM_LBUTTONUP) ++out.ups;
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) out.lastButton = message;
    }
    return out;
}

// A worker steering a window whose thread hangs for 10 s, as after a start
// whose placement found it hung: moves as fast as it sends them, with a click
// after every hundred. Each message goes on at once and the thread's line
// stays short and holds no event handle; once the thread answers, what is
// left of the line is handled in order, and no button stays down.
void steeredWhileHung(Win32Platform& p, HWND game, const std::string& journal) {
    std::printf("--- a window steered while it hangs for 10 s\n");
    const WindowHandle w = reinterpret_cast<WindowHandle>(game);
    const DWORD thread = GetWindowThreadProcessId(game, nullptr);
    const DWORD from = GetTickCount();
    if (!hangFor(game, 10000)) {
        check(false, "the window hung");
        return;
    }
    // The placement: it waits out the bound, and the thread counts as hung.
    p.enableWindow(w, false);
    int moves = 0;
    int clicks = 0;
    DWORD slowest = 0;
    const auto send = [&](UINT message, LPARAM lParam) {
        const DWORD t0 = GetTickCount();
        p.sendMouseMessage(w, message, 0, static_cast<std::uint32_t>(lParam));
        slowest = std::max(slowest, GetTickCount() - t0);
    };
    while (GetTickCount() - from < 9000) {
        for (int k = 0; k < 100; ++k, ++moves) {
            send(WM_MOUSEMOVE, MAKELPARAM(100 + 4 * k, 300));
            Sleep(1);
        }
        send(WM_LBUTTONDOWN, 0);
        send(WM_LBUTTONUP, 0);
        ++clicks;
    }
    const std::size_t inLine = win32::WindowThreadCalls::shared().inLine(thread);
    const std::size_t events = win32::WindowThreadCalls::liveEvents();
    check(answersAgain(game, 15000) && test::lineServed(thread, 10000),
          "the window answers again and its line is served");
    Sleep(300);
    const HandledMouse handled = mouseHandledSince(journal, game, from);
    std::printf(
        "sent %d moves and %d clicks; in the line at the end: %zu calls and messages, %zu event handles; "
        "handled once it answered: %d moves, %d downs, %d ups\n",
        moves, clicks, inLine, events, handled.moves, handled.downs, handled.ups);
    // At once, not after a bound of its own (a busy machine may hold a thread back a little).
    check(slowest <= 300, "each message went on at once: the slowest " + std::to_string(slowest) + " ms");
    check(inLine <= 20, "the line stays short: " + std::to_string(inLine));
    check(events == 0, "no event handle held for a message: " + std::to_string(events));
    check(handled.total() <= 20, "what was left of the line handled: " + std::to_string(handled.total()));
    check(handled.downs == handled.ups && handled.lastButton == WM_LBUTTONUP, "every down handled has its up");
    check(!IsWindowEnabled(game), "the placement made");
    p.enableWindow(w, true);
}

// A band change made within its bound takes the foreground, as the flags of
// the change alone would; one asked for while the window hangs is made once
// it answers, without taking the foreground from whoever has it then. A
// switch asked of the window itself, as a worker asks before its keys, is the
// same: made while it answers, and never left to land once it answers again.
void bandChangesAndTheForeground(Win32Platform& p, HWND game) {
    std::printf("--- band changes and the foreground\n");
    const WindowHandle w = reinterpret_cast<WindowHandle>(game);
    const DWORD thread = GetWindowThreadProcessId(game, nullptr);
    const HWND own = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"e2e own", WS_POPUP | WS_VISIBLE, 1500, 900, 100,
                                     100, nullptr, nullptr, nullptr, nullptr);
    enum class Ask { IntoBand, OutOfBand, Foreground };
    struct Case {
        const char* what;
        Ask ask;
        bool hung;
        bool disabled;  // as a placed window is
    } cases[] = {
        {"into the band, answering", Ask::IntoBand, false, false},
        {"out of the band, answering", Ask::OutOfBand, false, false},
        {"into the band, disabled, answering", Ask::IntoBand, false, true},
        {"the switch asked for, answering", Ask::Foreground, false, false},
        {"into the band, hung", Ask::IntoBand, true, false},
        {"out of the band, hung", Ask::OutOfBand, true, false},
        {"the switch asked for, hung", Ask::Foreground, true, false},
        {"the switch asked for, disabled, hung", Ask::Foreground, true, true},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        // A switch asked for changes no band.
        const bool intoBand = c.ask == Ask::IntoBand;
        p.enableWindow(w, !c.disabled);
        p.setTopmost(w, c.ask == Ask::OutOfBand);
        check(GetForegroundWindow() == game, what + ": the window in the foreground after the band change before");
        check(answers(game, 1000) && foregroundSettlesOn(own, 5000), what + ": the foreground elsewhere first");
        if (c.hung && !hangFor(game, 2500)) {
            check(false, what + ": the window hung");
            continue;
        }
        const DWORD spent = timed([&] {
            if (c.ask == Ask::Foreground) {
                p.setForegroundWindow(w);
            } else {
                p.setTopmost(w, intoBand);
            }
        });
        if (!c.hung) {
            // A band change has activated the window when it returns; a switch
            // asked for lands as the window's thread gets to it.
            const DWORD t0 = GetTickCount();
            while (c.ask == Ask::Foreground && GetForegroundWindow() != game && GetTickCount() - t0 < 1000) pump();
            check(topmost(game) == intoBand && GetForegroundWindow() == game,
                  what + ": in the band asked for and in the foreground");
            continue;
        }
        if (c.ask != Ask::Foreground) {
            check(spent + 20 >= static_cast<DWORD>(kWindowAnswerTimeoutMs), what + ": left in the line");
        }
        check(answersAgain(game, 10000) && test::lineServed(thread, 5000), what + ": answers again");
        Sleep(300);
        pump();
        check(topmost(game) == intoBand, what + ": in the band asked for once it answers");
        check(GetForegroundWindow() == own, what + ": the foreground stays where it was");
    }
    p.enableWindow(w, true);
    DestroyWindow(own);
    pump();
}

// Refusals and a worker's boxes are recorded instead of waiting for a person.
class BoxlessPlatform : public Win32Platform {
public:
    void showMessageBox(const std::string& text, const std::string&, std::uint32_t, WindowHandle) override {
        std::lock_guard<std::mutex> hold(mutex_);
        boxes_.push_back(text);
    }
    std::size_t boxes() {
        std::lock_guard<std::mutex> hold(mutex_);
        return boxes_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> boxes_;
};

class Slots : public TeamSlotControls {
public:
    std::array<WindowHandle, kTeamSlotCount> chosen{};
    WindowHandle chosenWindow(int slot) override { return chosen[static_cast<std::size_t>(slot - 1)]; }
    void setSlotEnabled(int, bool) override {}
    void postToUiThread(std::function<void()>) override {}
};

// The start and the stop with the window hung throughout: each takes at most
// one bound longer than with the window answering, and once it answers and
// what the stop left in its line has been made, the window is as the stop
// leaves it, and the chat window the stop showed has taken no foreground (the
// user may be typing elsewhere by then, or a new start's workers).
void startAndStopWithTheWindowHung(HWND game, HWND chat) {
    std::printf("--- the start and the stop with the window hung\n");
    const DWORD thread = GetWindowThreadProcessId(game, nullptr);
    const HWND own = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"e2e own", WS_POPUP | WS_VISIBLE, 1500, 900, 100,
                                     100, nullptr, nullptr, nullptr, nullptr);
    const auto releasedOnceAnswered = [&](const std::string& what) {
        check(foregroundSettlesOn(own, 5000), what + ": the foreground on another window while it hangs");
        check(answersAgain(game, 20000) && test::lineServed(thread, 10000),
              what + ": the window answers again and its line is served");
        Sleep(300);
        pump();
        check(IsWindowEnabled(game) && !topmost(game), what + ": enabled and not topmost once it answers");
        check(IsWindowVisible(chat) != FALSE, what + ": its chat window shown once it answers");
        check(GetForegroundWindow() == own, what + ": the foreground stays where it was once the line is made");
    };
    BoxlessPlatform p;
    AutomationState state;
    Win32DrawPanel drawPanel;
    const MessageMasks masks = buildMessageMasks(drawPanel);
    Slots slots;
    const WindowHandle w = reinterpret_cast<WindowHandle>(game);
    slots.chosen[0] = w;
    AutomationServices services{WorkerContext{p, state, masks, drawPanel}, slots, nullptr, nullptr};

    // Answering: the cursor measured by the first start, and the times to beat.
    const DWORD startAnswering = timed([&] { startAutomation(services); });
    check(state.run != nullptr && p.boxes() == 0, "the start with the window answering started its worker");
    Sleep(1000);
    const DWORD stopAnswering = timed([&] { stopAutomation(services); });
    std::printf("answering: start %lu ms, stop %lu ms\n", static_cast<unsigned long>(startAnswering),
                static_cast<unsigned long>(stopAnswering));
    Sleep(500);

    if (!hangFor(game, 15000)) {
        check(false, "the window hung");
        return;
    }
    const auto bound = static_cast<DWORD>(kWindowAnswerTimeoutMs);
    const DWORD startHung = timed([&] { startAutomation(services); });
    check(state.run != nullptr && p.boxes() == 0, "the start with the window hung started its worker");
    check(startHung <= startAnswering + bound + 500,
          "the start waits at most one bound for the hung window: " + std::to_string(startHung) + " ms");
    Sleep(1000);
    const DWORD stopHung = timed([&] { stopAutomation(services); });
    check(stopHung <= stopAnswering + bound + 500,
          "the stop waits at most one bound for the hung window: " + std::to_string(stopHung) + " ms");
    releasedOnceAnswered("hung throughout");

    // Hung while driven: the stop may also wait for a mouse message that the
    // worker sent just before (its own bound, which no stop cuts short).
    startAutomation(services);
    check(state.run != nullptr && p.boxes() == 0, "started again with the window answering");
    Sleep(1000);
    if (!hangFor(game, 12000)) {
        check(false, "the window hung while driven");
        return;
    }
    Sleep(1500);
    const DWORD stopDriven = timed([&] { stopAutomation(services); });
    check(stopDriven <= stopAnswering + 2 * bound + 500,
          "the stop of a window that hung while driven: " + std::to_string(stopDriven) + " ms");
    check(topmost(game), "still topmost until it answers");
    releasedOnceAnswered("hung while driven");
    DestroyWindow(own);
    pump();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string journal = argv[1];
    Win32Platform p;
    const std::vector<WindowHandle> games = e2e::gameWindowsSideBySide(p, 1);
    check(games.size() == 1, "the game window found");
    if (games.size() != 1) return e2e::finish();
    const HWND game = hwnd(games[0]);
    const HWND chat = chatOf(p, game);
    check(chat != nullptr, "its chat window found");
    if (chat == nullptr) return e2e::finish();

    measureSystemCalls(game, chat, journal);
    platformCallsOnAHungWindow(p, game, chat, journal);
    steeredWhileHung(p, game, journal);
    bandChangesAndTheForeground(p, game);
    startAndStopWithTheWindowHung(game, chat);

    command("quit");
    return e2e::finish();
}
