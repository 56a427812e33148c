// The one interface through which the portable core (game/, automation/, shell/)
// reaches the machine. The Win32 build implements it on the real desktop
// (platform/win32/), the tests on an in-memory desktop (platform/fake/).
//
// Contracts that hold for every implementation:
// - All methods may be called from any thread unless a method says otherwise.
// - Nothing throws except the waits, which throw RunStopped (platform/stop.h)
//   when the run the calling thread belongs to is stopped.
// - Handles are opaque integers; 0 is never a valid handle.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace fr {

class Lock;

using WindowHandle = std::uintptr_t;
using DeviceContext = std::uintptr_t;

// A GetPixel value: 0x00BBGGRR, or kClrInvalid when the pixel cannot be read.
using ColorRef = std::uint32_t;
inline constexpr ColorRef kClrInvalid = 0xFFFFFFFFu;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Edges in pixels; right and bottom are exclusive where a rectangle is captured.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Pixels of a screen rectangle as the platform read them: rows top-down,
// each row width x 3 bytes (blue, green, red) with no padding.
struct RawPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

// How long a call may wait for the thread of another program's window: a
// mouse message, or showing, placing or enabling the window. A game thread
// answers in a few milliseconds even while it loads or redraws; one that has
// not answered in a second is hung, and the user-interface thread, which makes
// these calls at a start and a stop, must stay able to take the stop hotkey.
inline constexpr int kWindowAnswerTimeoutMs = 1000;
inline constexpr int kMouseMessageTimeoutMs = kWindowAnswerTimeoutMs;

class Platform {
public:
    virtual ~Platform() = default;

    // --- Screen reading -------------------------------------------------
    // The pixel at client (x, y) of the window whose DC this is, or
    // kClrInvalid where it cannot be read (outside the window's visible part).
    virtual ColorRef getPixel(DeviceContext dc, int x, int y) = 0;
    // The pixels of the client rectangle r, row by row from the top, each as
    // getPixel gives it. Blocks (a character cell, a glyph) are read through
    // here: where another process's window is read pixel by pixel, each read
    // costs a round trip to the display, and one read of the block does not.
    virtual void readPixels(DeviceContext dc, const Rect& r, std::vector<ColorRef>& out) {
        out.clear();
        if (r.empty()) return;
        out.reserve(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()));
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) out.push_back(getPixel(dc, x, y));
        }
    }
    // Screen position of the DC's client origin; false for an unknown DC.
    virtual bool dcOrigin(DeviceContext dc, Point& origin) = 0;
    // Size of the primary display in pixels.
    virtual Size displaySize() = 0;
    // Reads a rectangle of the primary display. The caller clips it to the
    // display first; an empty or out-of-display rectangle gives false.
    virtual bool captureScreen(const Rect& screenRect, RawPixels& out) = 0;

    // --- Time -----------------------------------------------------------
    // Milliseconds since an arbitrary start, wrapping like GetTickCount.
    virtual std::uint32_t tickCount() = 0;
    // Waits ms milliseconds; throws RunStopped at once when the calling
    // thread's run is stopped (before or during the wait).
    virtual void sleep(int ms) = 0;

    // --- Random numbers -------------------------------------------------
    // A number from lo to hi, both included, from the calling thread's own
    // generator (seeded from the clock, the thread and a counter).
    virtual int randomBetween(int lo, int hi) = 0;

    // --- Windows --------------------------------------------------------
    // Windows may belong to other processes and vanish at any moment: an
    // operation on a window that no longer exists does nothing, and a query
    // gives the empty or zero answer its comment names.
    //
    // Queries never wait for the window's thread. The operations that act
    // through it (showWindow, setTopmost, moveWindow, enableWindow) wait for
    // it, each no longer than kWindowAnswerTimeoutMs from its own call, also
    // behind other operations that are slow but answered: the caller then
    // goes on, and the operation takes effect when the thread answers, in the
    // order the operations on that thread's windows were asked for. Once the
    // operation the thread is answering has waited the bound, the thread
    // counts as hung: later operations on its windows, and mouse messages to
    // them, join the line and return at once. A stop of the caller's run ends
    // such a wait at once, without a throw; the operation is still made in
    // its turn.

    // The top-level windows that have the visible style (minimised ones
    // included), in the order the desktop enumerates them (top of the z-order
    // first).
    virtual std::vector<WindowHandle> visibleTopLevelWindows() = 0;
    // The window's class name, GBK; empty for an unknown window.
    virtual std::string windowClassName(WindowHandle window) = 0;
    // The window's title, GBK; empty for an unknown window. Never blocks on a
    // window whose thread hangs.
    virtual std::string windowTitle(WindowHandle window) = 0;
    // The thread that owns the window; 0 for an unknown window.
    virtual std::uint32_t windowThreadId(WindowHandle window) = 0;
    // The top-level windows of a thread, hidden ones included, in enumeration order.
    virtual std::vector<WindowHandle> threadWindows(std::uint32_t threadId) = 0;

    // show false hides the window (SW_HIDE); true shows it in its normal size
    // (restoring a minimised window) and, made within the bound, activates it
    // at the caller's call, as SW_SHOWNORMAL does. A show left in a hung
    // thread's line is made when the thread answers and activates nothing.
    virtual void showWindow(WindowHandle window, bool show) = 0;
    // Moves the window into or out of the topmost band, keeping its place and
    // size. Made within the bound, either way the window is then activated and
    // takes the foreground, at the caller's call (under whatever lock orders
    // the caller's input). A change left in a hung thread's line is made when
    // the thread answers, at the top of its band, and activates nothing.
    virtual void setTopmost(WindowHandle window, bool topmost) = 0;
    virtual bool isTopmost(WindowHandle window) = 0;
    // The whole window's screen rectangle; false for an unknown window.
    virtual bool windowRect(WindowHandle window, Rect& out) = 0;
    // The client rectangle: left and top 0, right and bottom the client size.
    virtual bool clientRect(WindowHandle window, Rect& out) = 0;
    // Moves and sizes the whole window (screen rectangle) and repaints it.
    virtual void moveWindow(WindowHandle window, const Rect& to) = 0;
    virtual void enableWindow(WindowHandle window, bool enable) = 0;
    virtual bool isWindowEnabled(WindowHandle window) = 0;
    virtual bool isIconic(WindowHandle window) = 0;
    // Asks for the switch once the window's thread has answered, waiting for
    // that as a window call does (not at all on a thread known to hang), and
    // returns without waiting for the switch, which may land a little later
    // (foregroundWindow tells). A window whose thread does not answer is not
    // switched to, now or once it answers again.
    virtual void setForegroundWindow(WindowHandle window) = 0;
    virtual WindowHandle foregroundWindow() = 0;

    // The window's client device context (GetDC); 0 on failure. Every DC got
    // here is given back with releaseWindowDc.
    virtual DeviceContext getWindowDc(WindowHandle window) = 0;
    virtual void releaseWindowDc(WindowHandle window, DeviceContext dc) = 0;

    // --- Input ----------------------------------------------------------
    // Sends a mouse message to the window and waits until its thread has
    // handled it, but no longer than kMouseMessageTimeoutMs, so a hung window
    // cannot hang the caller. True when it was handled within the bound; false
    // for a window that is gone, hung or too slow. Behind window operations
    // that wait for the thread (see Windows) it joins their line instead, and
    // returns at once while the thread counts as hung. Such a line stays
    // short: a move replaces a move to the same window right before it, a full
    // line takes no more moves or button downs, and an up is left out only
    // when the last message of its button in the line is an up already, so no
    // button is left held (window calls in the line are never left out). A
    // message that gave false may still be handled later, in its order; the
    // caller never sends a button message again because of false. A stop of
    // the caller's run may end the wait early, and it never throws: a held
    // button is released this way while its thread unwinds. Reaches disabled
    // windows too.
    virtual bool sendMouseMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam) = 0;
    // A global key event (keybd_event: scan code 0, no extended flag); it
    // reaches whatever window has the keyboard.
    virtual void keyEvent(int virtualKey, bool up) = 0;

    // --- Threads ----------------------------------------------------------
    // Starts a thread of the program's automation running body. A simulated
    // clock counts the thread as one of its own from the moment this returns
    // until body returns.
    virtual std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }
    // Waits until a thread got from startThread has ended. A simulated clock
    // lets the others run meanwhile.
    virtual void joinThread(std::thread& thread) {
        if (thread.joinable()) thread.join();
    }

    // --- Sound ------------------------------------------------------------
    // Plays a WAV image (whole file bytes, which must outlive the playing) in
    // a loop until stopAllSound; a new loop replaces the one playing.
    virtual void playSoundLoop(std::span<const std::uint8_t> wav) = 0;
    // Stops every sound the program plays.
    virtual void stopAllSound() = 0;
    // The computer's speaker at frequency Hz for durationMs (Beep); returns
    // when the tone has ended.
    virtual void beep(int frequency, int durationMs) = 0;

    // --- Message boxes ----------------------------------------------------
    // Message boxes without owner window; texts are GBK, flags MessageBox
    // style flags (MB_TASKMODAL is the caller's to add). A box about one game
    // window names it as `over`: the box comes up centred on that window,
    // moved onto the display where it would stick out, and in its band (over
    // a topmost window, topmost), so it covers no other window that this one
    // does not cover already (at the screen's middle it would lie over another
    // game window, which then could not be steered). With 0 it comes up where
    // the system puts it.
    // Shows a box and waits until it is closed. When the calling thread's run
    // is stopped meanwhile, the box is closed as if OK had been pressed and
    // RunStopped is thrown, so a stop never waits on a person.
    virtual void showMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                                WindowHandle over = 0) = 0;
    // showMessageBox for a caller that holds `held`: unlocked as soon as the
    // box is up (or at the return, when it never came up). A box takes the
    // foreground as it comes up; under the lock that orders key chords, it
    // comes up between two chords, not in one, yet leaves them free while the
    // user takes their time to answer it.
    virtual void showMessageBoxUnlocking(const std::string& text, const std::string& caption, std::uint32_t flags,
                                         Lock& held, WindowHandle over = 0) = 0;
    // Shows a box on a thread of its own and returns once it is up, waiting
    // for that at most kWindowAnswerTimeoutMs and not beyond the calling
    // thread's stop; the box stays until the user closes it.
    virtual void showMessageBoxAsync(const std::string& text, const std::string& caption, std::uint32_t flags,
                                     WindowHandle over = 0) = 0;
};

}  // namespace fr
