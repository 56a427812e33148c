// An in-memory desktop and a clock the test controls, behind the Platform
// interface. Top-level windows have client pixel buffers, screen positions, a
// z-order and visibility; the primary display is composed from them for
// captures, as a real screen would show them. Waits run on a fake clock
// (fake_clock.h) shared by the threads started through startThread, so tests
// never spend real time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/platform.h"

namespace fr {

struct FakeWindow {
    WindowHandle handle = 0;
    std::string className;
    std::string title;  // GBK
    std::uint32_t threadId = 1;
    bool visible = true;
    bool minimised = false;
    bool enabled = true;
    bool topmost = false;
    // Mouse messages that found its thread hung (FakePlatform::setHung),
    // listed instead of reaching onMouseMessage.
    std::vector<std::uint32_t> timedOut;
    Rect windowRect;           // screen rectangle of the whole window
    Point clientOffset{4, 4};  // client origin minus the window rectangle's top-left
    Size clientSize{640, 480};
    std::vector<ColorRef> pixels;  // clientSize.width x clientSize.height, row-major
    // What the window's thread does with a mouse message and with a key
    // event while the window is in the foreground; installed by the simulator.
    std::function<void(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)> onMouseMessage;
    std::function<void(int virtualKey, bool up)> onKey;

    Point clientOrigin() const { return {windowRect.left + clientOffset.x, windowRect.top + clientOffset.y}; }
    ColorRef pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * clientSize.width + x]; }
    void setPixel(int x, int y, ColorRef c) { pixels[static_cast<std::size_t>(y) * clientSize.width + x] = c; }
};

inline constexpr ColorRef rgb(int red, int green, int blue) {
    return static_cast<ColorRef>(red) | static_cast<ColorRef>(green) << 8 | static_cast<ColorRef>(blue) << 16;
}

// What the program asked of the sound and the message boxes; `at` is the fake
// time of the request.
struct FakeSoundLoop {
    std::size_t bytes = 0;
    std::uint32_t at = 0;
};

struct FakeBeep {
    int frequency = 0;
    int durationMs = 0;
    std::uint32_t at = 0;
};

struct FakeMessageBox {
    std::string text;     // GBK
    std::string caption;  // GBK
    std::uint32_t flags = 0;
    bool async = false;
    std::uint32_t at = 0;
    bool open = true;
    WindowHandle over = 0;  // the window it was asked to come up over
    Rect overRect;          // that window's rectangle then; empty for none
    Rect rect;              // where it came up on the screen (kFakeBoxSize)
};

// The size of a box on the fake desktop: about what a box of a two-line
// message takes.
inline constexpr Size kFakeBoxSize{360, 150};

class FakePlatform : public Platform {
public:
    explicit FakePlatform(Size display = {1920, 1080});

    // --- The desktop ------------------------------------------------------
    // Adds a window on top of the z-order, its client area at clientOrigin
    // (screen) and filled with fill; gives its handle.
    WindowHandle addWindow(Point clientOrigin, Size clientSize = {640, 480}, ColorRef fill = 0);
    FakeWindow& window(WindowHandle w);
    // Handles from the top of the z-order down (topmost windows first).
    std::vector<WindowHandle> zOrder() const;
    void bringToTop(WindowHandle w);
    void moveClientTo(WindowHandle w, Point clientOrigin);
    void setDisplaySize(Size s);
    // The device context of a window; every window has exactly one.
    DeviceContext dcOf(WindowHandle w) const { return w + kDcBase; }
    // The colour the screen shows where no window is.
    void setDesktopColour(ColorRef c) { desktop_ = c; }

    // Adds a top-level window of a thread with a class and a title (GBK).
    WindowHandle addTitledWindow(std::string className, std::string title, std::uint32_t threadId, Point clientOrigin,
                                 Size clientSize = {640, 480}, ColorRef fill = 0);
    // Removes a window, as when its program closes it.
    void destroyWindow(WindowHandle w);
    // The thread that owns the window stops (true) or starts again (false)
    // taking messages, for all its windows, as a game client that hangs. The
    // callers of the operations that wait for it wait on the fake clock as
    // the Platform's contract says, and those operations take effect in the
    // order they were asked for when it starts again; a band change made so
    // activates nothing. Mouse messages to it wait too, and are listed in the
    // window's timedOut, never delivered.
    void setHung(WindowHandle w, bool hung);
    // Runs change under the desktop's lock, where reads and the read hook run,
    // so no read sees it half made.
    void withDesktopLocked(const std::function<void()>& change);

    // Calls each time the clock moves (the simulator steps its world), in
    // time order, on the thread that moved it; gives an id for removeTimeListener.
    // A listener never sleeps or advances the clock (the clock waits for its frames).
    int onTimeAdvance(std::function<void(std::uint32_t now)> listener);
    void removeTimeListener(int id);
    // Moves the clock by ms at once, whoever sleeps.
    void advance(int ms);

    // Fixes the numbers randomBetween gives the calling thread (each clamped
    // into its range); once used up, a seeded generator takes over.
    void scriptRandom(std::vector<int> values);
    // Reseeds the calling thread's generator; threads started later seed
    // theirs from this seed and the order they were started in.
    void seedRandom(std::uint32_t seed);

    // Called under the desktop's lock before every pixel read or capture, so
    // a simulator can bring window pixels up to date only when they are looked at.
    void setReadHook(std::function<void()> hook);
    // Runs the read hook now.
    void refreshPixels();

    // The foreground as another program sets it: that window, or with 0 a
    // window of no program on this desktop.
    void setForegroundFromOutside(WindowHandle window);

    // Counters a test can read.
    int captureCount() const { return captures_; }
    // Key events that reached no window (no foreground window).
    int lostKeyCount() const { return lostKeys_; }
    // Titles read (each would be a message to another process's window).
    int titleReadCount() const { return titleReads_; }
    // Device contexts got and not yet released.
    int openDcCount() const { return openDcs_; }

    // --- Sound and message boxes --------------------------------------------
    std::vector<FakeSoundLoop> soundLoops() const;
    // Fake times of the stopAllSound calls.
    std::vector<std::uint32_t> soundStops() const;
    // Whether a loop was started after the last stopAllSound.
    bool soundPlaying() const;
    std::vector<FakeBeep> beeps() const;
    // Every box asked for, open or answered, in the order they were shown.
    std::vector<FakeMessageBox> messageBoxes() const;
    // The user closes every open box; blocked callers return. Gives how many.
    int answerMessageBoxes();
    // Where a box asked to come up over `over` comes up: centred on that
    // window, or on the display for 0 or a window that is gone, and moved
    // onto the display where it would stick out.
    Rect boxRectOver(WindowHandle over);
    // The rectangle of the window a box comes up over; empty for none.
    Rect rectUnderBox(WindowHandle over);
    // Blocks until at least count boxes have been shown, so a test can wait
    // for a thread that shows one (the clock's other threads go on meanwhile);
    // false when none came within timeoutMs of real time.
    bool waitForMessageBoxes(std::size_t count, int timeoutMs) const;

    // --- Platform ---------------------------------------------------------
    ColorRef getPixel(DeviceContext dc, int x, int y) override;
    bool dcOrigin(DeviceContext dc, Point& origin) override;
    Size displaySize() override;
    bool captureScreen(const Rect& screenRect, RawPixels& out) override;
    std::uint32_t tickCount() override;
    void sleep(int ms) override;
    int randomBetween(int lo, int hi) override;
    std::vector<WindowHandle> visibleTopLevelWindows() override;
    std::string windowClassName(WindowHandle window) override;
    std::string windowTitle(WindowHandle window) override;
    std::uint32_t windowThreadId(WindowHandle window) override;
    std::vector<WindowHandle> threadWindows(std::uint32_t threadId) override;
    void showWindow(WindowHandle window, bool show) override;
    void setTopmost(WindowHandle window, bool topmost) override;
    bool isTopmost(WindowHandle window) override;
    bool windowRect(WindowHandle window, Rect& out) override;
    bool clientRect(WindowHandle window, Rect& out) override;
    void moveWindow(WindowHandle window, const Rect& to) override;
    void enableWindow(WindowHandle window, bool enable) override;
    bool isWindowEnabled(WindowHandle window) override;
    bool isIconic(WindowHandle window) override;
    void setForegroundWindow(WindowHandle window) override;
    WindowHandle foregroundWindow() override;
    DeviceContext getWindowDc(WindowHandle window) override;
    void releaseWindowDc(WindowHandle window, DeviceContext dc) override;
    bool sendMouseMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam) override;
    void keyEvent(int virtualKey, bool up) override;
    void playSoundLoop(std::span<const std::uint8_t> wav) override;
    void stopAllSound() override;
    void beep(int frequency, int durationMs) override;
    void showMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                        WindowHandle over = 0) override;
    void showMessageBoxUnlocking(const std::string& text, const std::string& caption, std::uint32_t flags, Lock& held,
                                 WindowHandle over = 0) override;
    void showMessageBoxAsync(const std::string& text, const std::string& caption, std::uint32_t flags,
                             WindowHandle over = 0) override;
    std::thread startThread(std::function<void()> body) override;
    void joinThread(std::thread& thread) override;

    // The colour the screen shows at a screen point, or kClrInvalid off the display.
    ColorRef screenPixel(int x, int y) const;

private:
    static constexpr DeviceContext kDcBase = 0x10000;

    const FakeWindow* windowOfDc(DeviceContext dc) const;
    // Applies change to the window now, or, when its thread hangs, puts it in
    // the thread's line and waits as the Platform's contract says. True when
    // the change was made now; false when it waits in a line or the window is gone.
    // A change that must not be made late (evenIfHung false) is never put in
    // the line: only its wait joins a line that has not waited out its bound.
    bool actThroughThread(WindowHandle window, std::function<void(FakeWindow&)> change, bool evenIfHung = true);
    // Fake time the sender of a mouse message to a hung thread waits.
    int hungMessageWait(std::uint32_t threadId) const;
    void runReadHook();
    void stepFrames(std::uint32_t now);
    FakeWindow* find(WindowHandle w);
    bool drawn(const FakeWindow& w) const { return w.visible && !w.minimised; }
    // The window whose client pixel shows at the screen point, if any.
    const FakeWindow* windowAt(int sx, int sy) const;

    mutable std::recursive_mutex mutex_;
    std::map<WindowHandle, FakeWindow> windows_;
    std::vector<WindowHandle> order_;  // bottom first
    WindowHandle nextHandle_ = 0x100;
    Size display_;
    ColorRef desktop_ = 0;
    std::map<int, std::function<void(std::uint32_t)>> listeners_;
    int nextListener_ = 1;
    WindowHandle foreground_ = 0;
    int lostKeys_ = 0;
    int titleReads_ = 0;
    std::function<void()> readHook_;
    bool inReadHook_ = false;
    int openDcs_ = 0;
    std::vector<int> scripted_;
    std::size_t scriptedNext_ = 0;
    std::mt19937 engine_{12345};  // threads not started here
    std::uint32_t seed_ = 12345;
    std::uint32_t threadsStarted_ = 0;
    int captures_ = 0;
    // Threads that take no messages, and the operations that wait for each,
    // with the fake time the first of them began to wait.
    struct HungLine {
        std::uint32_t since = 0;
        std::vector<std::pair<WindowHandle, std::function<void(FakeWindow&)>>> changes;
    };
    std::set<std::uint32_t> hungThreads_;
    std::map<std::uint32_t, HungLine> hungLines_;
    FakeClock clock_{1000, [this](std::uint32_t now) { stepFrames(now); }};

    // Apart from the desktop's lock: a blocked box waits on it while other
    // threads go on using the desktop.
    mutable std::mutex servicesMutex_;
    mutable std::condition_variable boxesChanged_;
    // Guarded by servicesMutex_.
    std::vector<FakeSoundLoop> soundLoops_;
    std::vector<std::uint32_t> soundStops_;
    bool soundPlaying_ = false;
    std::vector<FakeBeep> beeps_;
    std::vector<FakeMessageBox> boxes_;
    // The waits of blocked threads, woken by whoever ends them: a box's own
    // (parallel to boxes_, nullptr when nobody waits) and those for a count of boxes.
    std::vector<void*> boxWaiters_;
    mutable std::vector<std::pair<std::size_t, void*>> countWaiters_;
    void wakeCountWaiters();
};

}  // namespace fr
