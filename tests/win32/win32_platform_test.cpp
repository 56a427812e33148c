// The Win32 platform against real windows: it must read what the fake reads
// for the same pixels, byte for byte.
#include "platform/win32/win32_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "game/screen_reading.h"
#include "platform/fake/fake_platform.h"
#include "platform/lock.h"
#include "platform/per_thread.h"
#include "platform/resources.h"
#include "platform/stop.h"
#include "platform/win32/gbk_text.h"
#include "platform/win32/window_thread_calls.h"
#include "tests/support/gbk.h"
#include "tests/support/window_thread_line.h"
#include "tests/win32/test_window.h"

#include <mmsystem.h>

namespace fr {
namespace {

std::vector<ColorRef> noisePixels(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<ColorRef> px(static_cast<std::size_t>(w) * h);
    for (auto& c : px) c = rgb(rng() % 256, rng() % 256, rng() % 256);
    return px;
}

struct PaintedPair {
    testing::PaintedWindow real;
    FakePlatform fake;
    WindowHandle fakeWindow;

    PaintedPair(int x, int y, int w, int h, unsigned seed, Size display)
        : real(x, y, w, h, noisePixels(w, h, seed)), fake(display) {
        fakeWindow = fake.addWindow(Point{x, y}, Size{w, h});
        fake.window(fakeWindow).pixels = noisePixels(w, h, seed);
    }
};

TEST(Win32Platform, ReadsPixelsAndTheClientOriginOfARealWindow) {
    Win32Platform platform;
    const Size display = platform.displaySize();
    PaintedPair pair(200, 150, 64, 48, 1, display);
    win32::ScopedGetDC dc(pair.real.handle());
    const auto d = reinterpret_cast<DeviceContext>(dc.get());
    Point origin;
    ASSERT_TRUE(platform.dcOrigin(d, origin));
    EXPECT_EQ(origin, (Point{200, 150}));
    const std::vector<ColorRef> px = noisePixels(64, 48, 1);
    for (const Point at : {Point{0, 0}, Point{63, 0}, Point{0, 47}, Point{63, 47}, Point{31, 20}}) {
        EXPECT_EQ(platform.getPixel(d, at.x, at.y), px[static_cast<std::size_t>(at.y) * 64 + at.x])
            << at.x << "," << at.y;
    }
}

// A block read must give what reading each pixel gives, also where the block
// sticks out of the client area (the game's cells never do, but a wrong
// rectangle must not read another window's pixels as the game's).
TEST(Win32Platform, ABlockReadGivesWhatPixelByPixelGives) {
    Win32Platform platform;
    PaintedPair pair(220, 170, 64, 48, 3, platform.displaySize());
    win32::ScopedGetDC dc(pair.real.handle());
    const auto d = reinterpret_cast<DeviceContext>(dc.get());
    for (const Rect r : {Rect{0, 0, 12, 11}, Rect{50, 40, 64, 48}, Rect{5, 7, 18, 20}, Rect{58, 44, 70, 52}}) {
        std::vector<ColorRef> block;
        platform.readPixels(d, r, block);
        ASSERT_EQ(block.size(), static_cast<std::size_t>(r.width() * r.height()));
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const ColorRef want = x < 64 && y < 48 ? platform.getPixel(d, x, y) : kClrInvalid;
                EXPECT_EQ(block[static_cast<std::size_t>((y - r.top) * r.width() + (x - r.left))], want)
                    << x << "," << y;
            }
        }
    }
}

TEST(Win32Platform, CapturesAreByteIdenticalToTheFakes) {
    Win32Platform platform;
    const Size display = platform.displaySize();
    struct Case {
        const char* what;
        Point at;     // client origin on the screen
        Rect region;  // client rectangle captured
    } cases[] = {
        {"inside the screen", {300, 200}, {3, 2, 40, 30}},
        {"odd width, padded rows", {300, 200}, {5, 5, 12, 9}},
        {"sticking out past the right edge", {display.width - 20, 100}, {0, 0, 50, 10}},
        {"sticking out past the bottom edge", {100, display.height - 8}, {0, 0, 30, 20}},
    };
    unsigned seed = 10;
    for (const Case& c : cases) {
        PaintedPair pair(c.at.x, c.at.y, 64, 48, seed++, display);
        win32::ScopedGetDC dc(pair.real.handle());
        const RegionCapture real = captureRegion(platform, reinterpret_cast<DeviceContext>(dc.get()), c.region.left,
                                                 c.region.top, c.region.right, c.region.bottom);
        const RegionCapture fake = captureRegion(pair.fake, pair.fake.dcOf(pair.fakeWindow), c.region.left,
                                                 c.region.top, c.region.right, c.region.bottom);
        ASSERT_FALSE(real.empty()) << c.what;
        EXPECT_EQ(real, fake) << c.what;
    }
}

TEST(Win32Platform, EmbeddedResourcesComeFromTheResourceScript) {
    const auto wav = embeddedResource("ALARM_WAV");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_TRUE(embeddedResource("NO_SUCH_THING").empty());
}

TEST(Win32Platform, VersionResourceSaysOneZeroSixOne) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\FileVersion", reinterpret_cast<void**>(&text),
                               &length));
    EXPECT_EQ(std::wstring(text), L"1.0.6.1");
}

TEST(Win32Platform, SleepOutsideARunWaitsAndRandomStaysInBounds) {
    Win32Platform platform;
    const std::uint32_t t0 = platform.tickCount();
    platform.sleep(30);
    EXPECT_GE(platform.tickCount() - t0, 20u);
    for (int i = 0; i < 200; ++i) {
        const int v = platform.randomBetween(100, 150);
        ASSERT_GE(v, 100);
        ASSERT_LE(v, 150);
    }
}

// The window operations on a real window and on the fake, step by step: the
// fake must give the answers the desktop gives.
TEST(Win32Platform, WindowOperationsAgreeWithTheFake) {
    Win32Platform real;
    PaintedPair pair(300, 200, 64, 48, 3, real.displaySize());
    FakePlatform& fake = pair.fake;
    const WindowHandle r = reinterpret_cast<WindowHandle>(pair.real.handle());
    const WindowHandle f = pair.fakeWindow;
    const std::string title = testing::gbk("梦幻西游 聊天窗口");
    SetWindowTextW(pair.real.handle(), win32::widenGbk(title).c_str());
    fake.window(f).title = title;
    fake.window(f).threadId = real.windowThreadId(r);
    EXPECT_EQ(real.windowTitle(r), title);
    EXPECT_EQ(real.windowClassName(r), "FennrakePaintedWindow");

    const auto listed = [](Platform& p, WindowHandle w) {
        const auto v = p.visibleTopLevelWindows();
        return std::find(v.begin(), v.end(), w) != v.end();
    };
    const auto ofThread = [](Platform& p, WindowHandle w) {
        const auto v = p.threadWindows(p.windowThreadId(w));
        return std::find(v.begin(), v.end(), w) != v.end();
    };
    struct Step {
        const char* what;
        std::function<void(Platform&, WindowHandle)> act;
        std::function<bool(Platform&, WindowHandle)> holds;
    } steps[] = {
        {"listed while visible", [](Platform&, WindowHandle) {}, listed},
        {"hidden: not listed", [](Platform& p, WindowHandle w) { p.showWindow(w, false); },
         [&](Platform& p, WindowHandle w) { return !listed(p, w) && ofThread(p, w); }},
        {"shown again", [](Platform& p, WindowHandle w) { p.showWindow(w, true); }, listed},
        {"topmost off", [](Platform& p, WindowHandle w) { p.setTopmost(w, false); },
         [](Platform& p, WindowHandle w) { return !p.isTopmost(w); }},
        {"topmost on", [](Platform& p, WindowHandle w) { p.setTopmost(w, true); },
         [](Platform& p, WindowHandle w) { return p.isTopmost(w); }},
        {"disabled", [](Platform& p, WindowHandle w) { p.enableWindow(w, false); },
         [](Platform& p, WindowHandle w) { return !p.isWindowEnabled(w); }},
        {"enabled", [](Platform& p, WindowHandle w) { p.enableWindow(w, true); },
         [](Platform& p, WindowHandle w) { return p.isWindowEnabled(w) && !p.isIconic(w); }},
    };
    for (const Step& step : steps) {
        step.act(real, r);
        step.act(fake, f);
        testing::PaintedWindow::pump();
        EXPECT_TRUE(step.holds(real, r)) << "real: " << step.what;
        EXPECT_TRUE(step.holds(fake, f)) << "fake: " << step.what;
    }

    // A move keeps the size; the DC got before it reads the new place.
    const DeviceContext dc = real.getWindowDc(r);
    Rect before;
    ASSERT_TRUE(real.windowRect(r, before));
    real.moveWindow(r, Rect{before.left + 30, before.top + 20, before.right + 30, before.bottom + 20});
    testing::PaintedWindow::pump();
    Rect after;
    ASSERT_TRUE(real.windowRect(r, after));
    EXPECT_EQ(after, (Rect{before.left + 30, before.top + 20, before.right + 30, before.bottom + 20}));
    Point origin;
    ASSERT_TRUE(real.dcOrigin(dc, origin));
    EXPECT_EQ(origin, (Point{330, 220}));
    Rect client;
    ASSERT_TRUE(real.clientRect(r, client));
    EXPECT_EQ(client, (Rect{0, 0, 64, 48}));
    EXPECT_EQ(real.getPixel(dc, 0, 0), fake.getPixel(fake.dcOf(f), 0, 0));
    real.releaseWindowDc(r, dc);
}

// --- Services: mouse messages, sound, message boxes -----------------------

// A window of a thread of its own that stops taking messages until released,
// as a game client does when it hangs.
class HungWindow {
public:
    HungWindow() {
        thread_ = std::thread([this] {
            window_ =
                CreateWindowExW(0, L"STATIC", L"hung", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            SetEvent(created_);
            // No message loop: a message sent to the window waits here.
            WaitForSingleObject(release_, INFINITE);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            DestroyWindow(window_);
        });
        WaitForSingleObject(created_, INFINITE);
    }
    ~HungWindow() {
        SetEvent(release_);
        thread_.join();
        CloseHandle(created_);
        CloseHandle(release_);
    }
    HungWindow(const HungWindow&) = delete;
    HungWindow& operator=(const HungWindow&) = delete;
    WindowHandle handle() const { return reinterpret_cast<WindowHandle>(window_); }

private:
    HANDLE created_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND window_ = nullptr;
    std::thread thread_;
};

// A window of a thread of its own that answers, but first asks a window of
// the caller something back when it is enabled or disabled, as a window
// thread may tell the window it takes the activation from.
class AskingBackWindow {
public:
    explicit AskingBackWindow(HWND askWhom) : askWhom_(askWhom) {
        thread_ = std::thread([this] {
            window_ =
                CreateWindowExW(0, L"STATIC", L"asking", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            original_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AskingBackWindow::proc)));
            threadId_ = GetCurrentThreadId();
            SetEvent(created_);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(window_);
        });
        WaitForSingleObject(created_, INFINITE);
    }
    ~AskingBackWindow() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(created_);
    }
    AskingBackWindow(const AskingBackWindow&) = delete;
    AskingBackWindow& operator=(const AskingBackWindow&) = delete;
    HWND hwnd() const { return window_; }

private:
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM lp) noexcept {
        auto* self = reinterpret_cast<AskingBackWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (message == WM_ENABLE) SendMessageW(self->askWhom_, WM_NULL, 0, 0);
        return CallWindowProcW(self->original_, w, message, wp, lp);
    }

    HWND askWhom_;
    HANDLE created_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND window_ = nullptr;
    WNDPROC original_ = nullptr;
    DWORD threadId_ = 0;
    std::thread thread_;
};

// Windows of a thread of their own with a message loop, as a game client's:
// the thread records the mouse messages and WM_ENABLE it handles, may answer
// slowly (each WM_ENABLE takes enableMs), and stalls on request, taking no
// message until let go, as a client that hangs for a while.
class ThreadWindows {
public:
    struct Handled {
        int window = 0;  // index of the window
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        friend bool operator==(const Handled&, const Handled&) = default;
        friend void PrintTo(const Handled& h, std::ostream* os) {
            *os << "window " << h.window << " message 0x" << std::hex << h.message << " wParam 0x" << h.wParam
                << " lParam 0x" << h.lParam << std::dec;
        }
    };

    explicit ThreadWindows(int count = 1, DWORD enableMs = 0) : enableMs_(enableMs) {
        thread_ = std::thread([this, count] {
            static const ATOM atom = [] {
                WNDCLASSW wc{};
                wc.lpfnWndProc = &ThreadWindows::proc;
                wc.hInstance = GetModuleHandleW(nullptr);
                wc.lpszClassName = L"FennrakeThreadWindow";
                return RegisterClassW(&wc);
            }();
            (void)atom;
            for (int k = 0; k < count; ++k) {
                HWND w = CreateWindowExW(0, L"FennrakeThreadWindow", L"thread", WS_POPUP, 10 * k, 0, 10, 10, nullptr,
                                         nullptr, GetModuleHandleW(nullptr), nullptr);
                SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
                windows_.push_back(w);
            }
            threadId_ = GetCurrentThreadId();
            SetEvent(created_);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            for (HWND w : windows_) DestroyWindow(w);
        });
        WaitForSingleObject(created_, INFINITE);
    }
    ~ThreadWindows() {
        letGo();
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        for (HANDLE h : {created_, stalled_, letGo_}) CloseHandle(h);
    }
    ThreadWindows(const ThreadWindows&) = delete;
    ThreadWindows& operator=(const ThreadWindows&) = delete;

    WindowHandle handle(int k = 0) const {
        return reinterpret_cast<WindowHandle>(windows_[static_cast<std::size_t>(k)]);
    }
    DWORD threadId() const { return threadId_; }
    // Returns once the thread has stopped taking messages.
    void stall() {
        ResetEvent(letGo_);
        PostMessageW(windows_[0], kStall, 0, 0);
        WaitForSingleObject(stalled_, INFINITE);
    }
    void letGo() { SetEvent(letGo_); }
    std::vector<Handled> handled() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return handled_;
    }
    // For each WM_ENABLE handled: the window's index and when its handling ended.
    std::vector<std::pair<int, DWORD>> enabledAt() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return enabledAt_;
    }

private:
    static constexpr UINT kStall = WM_APP + 7;

    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM lp) noexcept {
        auto* self = reinterpret_cast<ThreadWindows*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcW(w, message, wp, lp);
        if (message == kStall) {
            SetEvent(self->stalled_);
            WaitForSingleObject(self->letGo_, INFINITE);
            ResetEvent(self->stalled_);
            return 0;
        }
        if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_ENABLE) {
            const auto at = std::find(self->windows_.begin(), self->windows_.end(), w);
            {
                std::lock_guard<std::mutex> hold(self->mutex_);
                self->handled_.push_back(Handled{static_cast<int>(at - self->windows_.begin()), message, wp, lp});
            }
            if (message == WM_ENABLE) {
                if (self->enableMs_ > 0) Sleep(self->enableMs_);
                std::lock_guard<std::mutex> hold(self->mutex_);
                self->enabledAt_.push_back({static_cast<int>(at - self->windows_.begin()), GetTickCount()});
            }
        }
        return DefWindowProcW(w, message, wp, lp);
    }

    const DWORD enableMs_;
    HANDLE created_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stalled_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE letGo_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<HWND> windows_;  // written before created_ is set, then read only
    DWORD threadId_ = 0;
    mutable std::mutex mutex_;
    std::vector<Handled> handled_;                  // guarded by mutex_
    std::vector<std::pair<int, DWORD>> enabledAt_;  // guarded by mutex_
    std::thread thread_;
};

// Inside the call itself the caller would answer such a question while it
// waits; waiting for the call on another thread, it still does, so the call
// is made at once instead of being taken for one to a hung thread.
TEST(Win32Platform, ACallerAnswersWhatTheWindowAsksItWhileItWaits) {
    Win32Platform p;
    testing::PaintedWindow own(0, 0, 20, 20, std::vector<ColorRef>(400, 0));
    AskingBackWindow asking(own.handle());
    const DWORD t0 = GetTickCount();
    p.enableWindow(reinterpret_cast<WindowHandle>(asking.hwnd()), false);
    EXPECT_LT(GetTickCount() - t0, 300u);
    EXPECT_FALSE(IsWindowEnabled(asking.hwnd()));
}

TEST(Win32Platform, AMouseMessageToAHungWindowReturnsWithinItsBound) {
    Win32Platform p;
    testing::PaintedWindow alive(0, 0, 20, 20, std::vector<ColorRef>(400, 0));
    EXPECT_TRUE(p.sendMouseMessage(reinterpret_cast<WindowHandle>(alive.handle()), 0x200, 0, 0));
    HungWindow hung;
    const DWORD t0 = GetTickCount();
    EXPECT_FALSE(p.sendMouseMessage(hung.handle(), 0x201, 0, 0));
    const DWORD spent = GetTickCount() - t0;
    EXPECT_LT(spent, static_cast<DWORD>(kMouseMessageTimeoutMs) + 500) << "bounded";
    EXPECT_FALSE(p.sendMouseMessage(0xBAD0, 0x200, 0, 0)) << "no such window";
}

// Showing, placing and enabling wait for a hung window's thread only once,
// for the bound; a stop ends the wait of a thread of the run at once. On the
// caller's own window they are made at once, as only the caller could answer.
TEST(Win32Platform, WindowOperationsWaitForAHungWindowOnceAndNoLongerThanTheBound) {
    Win32Platform p;
    const auto bound = static_cast<DWORD>(kWindowAnswerTimeoutMs);
    const auto spentOn = [](const std::function<void()>& call) {
        const DWORD t0 = GetTickCount();
        call();
        return GetTickCount() - t0;
    };

    testing::PaintedWindow own(0, 0, 20, 20, std::vector<ColorRef>(400, 0));
    const WindowHandle o = reinterpret_cast<WindowHandle>(own.handle());
    EXPECT_LT(spentOn([&] { p.enableWindow(o, false); }), 100u);
    EXPECT_FALSE(IsWindowEnabled(own.handle())) << "made before it returned";
    p.enableWindow(o, true);

    HungWindow hung;
    const WindowHandle h = hung.handle();
    const DWORD first = spentOn([&] { p.enableWindow(h, false); });
    EXPECT_GE(first + 20, bound) << "the first waits out the bound";
    EXPECT_LT(first, bound + 400);
    EXPECT_LT(spentOn([&] { p.setTopmost(h, true); }), 100u);
    EXPECT_LT(spentOn([&] { p.moveWindow(h, Rect{5, 5, 15, 15}); }), 100u);
    EXPECT_LT(spentOn([&] { p.showWindow(h, false); }), 100u);
    EXPECT_LT(spentOn([&] { EXPECT_FALSE(p.sendMouseMessage(h, 0x202, 0, 0)); }), 100u)
        << "a mouse message waits in the same line";
    // A switch is never left to land once the thread answers again: it waits
    // for the thread as a call does, and on one known to hang it is dropped.
    const DWORD thread = GetWindowThreadProcessId(reinterpret_cast<HWND>(h), nullptr);
    const std::size_t waiting = win32::WindowThreadCalls::shared().inLine(thread);
    EXPECT_LT(spentOn([&] { p.setForegroundWindow(h); }), 100u);
    EXPECT_EQ(win32::WindowThreadCalls::shared().inLine(thread), waiting) << "nothing joined the line";
    EXPECT_NE(GetForegroundWindow(), reinterpret_cast<HWND>(h));
    HungWindow fresh;
    const DWORD firstSwitch = spentOn([&] { p.setForegroundWindow(fresh.handle()); });
    EXPECT_GE(firstSwitch + 20, bound) << "the switch waited for a thread not yet known to hang";
    EXPECT_LT(firstSwitch, bound + 400);

    HungWindow other;
    StopSource run;
    DWORD stopped = 0;
    std::thread caller([&] {
        RunBinding bind(run);
        stopped = spentOn([&] { p.enableWindow(other.handle(), false); });
    });
    Sleep(200);
    run.requestStop();
    caller.join();
    EXPECT_LT(stopped, 600u) << "the stop ended the wait";
}

// Mouse messages to a thread that counts as hung go on at once and hold no
// event handle; in its line a move replaces a move right before it, the line
// holds at most 16 messages, and what waits is handled in order once the
// thread answers: every up that follows a down of its button in the line,
// and no up right behind another up of the same button. A window call is
// never dropped: behind a full line it is still made once the thread answers
// (a stop's release, left out, would leave the window disabled and topmost).
TEST(Win32Platform, MouseMessagesToAHungThreadKeepTheirButtonsInOrderInAShortLine) {
    Win32Platform p;
    using Handled = ThreadWindows::Handled;
    constexpr UINT kMove = WM_MOUSEMOVE;
    constexpr UINT kDown = WM_LBUTTONDOWN;
    constexpr UINT kUp = WM_LBUTTONUP;
    constexpr UINT kRightDown = WM_RBUTTONDOWN;
    constexpr UINT kRightUp = WM_RBUTTONUP;
    const auto move = [](int x, int window = 0) { return Handled{window, kMove, 0, MAKELPARAM(x, 7)}; };
    const auto button = [](UINT message) { return Handled{0, message, 0, 0}; };
    std::vector<Handled> sevenClicks;
    for (int i = 0; i < 7; ++i) {
        sevenClicks.push_back(button(kDown));
        sevenClicks.push_back(button(kUp));
    }
    const auto plus = [](std::vector<Handled> a, const std::vector<Handled>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<Handled> sent;
        std::vector<Handled> handled;
        bool thenDisable = false;  // window 1 disabled after the messages
    } cases[] = {
        {"a move replaces the move right before it", {move(1), move(2), move(3)}, {move(3)}},
        {"moves keep their places between buttons",
         {move(1), move(2), button(kDown), move(3), button(kUp), move(4), move(5)},
         {move(2), button(kDown), move(3), button(kUp), move(5)}},
        {"a move to another window of the thread replaces nothing",
         {move(1, 0), move(2, 1), move(3, 0)},
         {move(1, 0), move(2, 1), move(3, 0)}},
        {"an up right behind an up of its button is dropped, an up with none before it is kept",
         {button(kRightUp), button(kDown), button(kUp), button(kUp), button(kRightDown), button(kRightUp), button(kUp),
          button(kRightUp)},
         {button(kRightUp), button(kDown), button(kUp), button(kRightDown), button(kRightUp)}},
        {"a full line drops moves and downs, but not the up of a down in it",
         plus(sevenClicks,
              {move(1), button(kRightDown), button(kDown), button(kUp), move(2), button(kDown), button(kRightUp)}),
         plus(sevenClicks, {move(1), button(kRightDown), button(kRightUp)})},
        {"a full line still takes a window call, made once the thread answers",
         plus(sevenClicks, {move(1), move(2, 1), button(kDown), move(3)}), plus(sevenClicks, {move(1), move(2, 1)}),
         true},
    };
    for (const Case& c : cases) {
        ThreadWindows windows(2);
        const DWORD thread = windows.threadId();
        windows.stall();
        // The first call waits out the bound: from then on the thread counts as hung.
        p.enableWindow(windows.handle(0), false);
        const DWORD t0 = GetTickCount();
        for (const Handled& m : c.sent) {
            EXPECT_FALSE(p.sendMouseMessage(windows.handle(m.window), m.message, static_cast<std::uint32_t>(m.wParam),
                                            static_cast<std::uint32_t>(m.lParam)))
                << c.what;
        }
        if (c.thenDisable) p.enableWindow(windows.handle(1), false);
        EXPECT_LT(GetTickCount() - t0, 100u) << c.what << ": the messages went on at once";
        EXPECT_EQ(win32::WindowThreadCalls::liveEvents(), 0u) << c.what << ": no caller waits";
        EXPECT_EQ(win32::WindowThreadCalls::shared().inLine(thread), c.handled.size() + (c.thenDisable ? 2 : 1))
            << c.what << ": the messages and the calls";
        windows.letGo();
        ASSERT_TRUE(test::lineServed(thread, 5000)) << c.what;
        std::vector<Handled> mouse;
        for (const Handled& h : windows.handled())
            if (h.message != WM_ENABLE) mouse.push_back(h);
        EXPECT_EQ(mouse, c.handled) << c.what;
        EXPECT_FALSE(IsWindowEnabled(reinterpret_cast<HWND>(windows.handle(0)))) << c.what << ": the call made";
        EXPECT_EQ(IsWindowEnabled(reinterpret_cast<HWND>(windows.handle(1))) == FALSE, c.thenDisable)
            << c.what << ": the call behind the messages made";
    }
}

// Each caller waits at most the bound from its own call, also behind calls
// that are slow but answered: six callers a few milliseconds apart, each
// call answered in 300 ms. The calls are all made, in order, also those whose
// callers went on first.
TEST(Win32Platform, ACallerBehindSlowButAnsweredCallsWaitsAtMostTheBoundFromItsOwnCall) {
    Win32Platform p;
    constexpr int kCallers = 6;
    constexpr DWORD kAnswerMs = 300;
    constexpr DWORD kApartMs = 40;
    // One thread, a window per caller, each call answered in 300 ms: the
    // later callers' calls wait behind a backlog of answered calls.
    ThreadWindows slow(kCallers, kAnswerMs);
    std::vector<DWORD> began(kCallers, 0);
    std::vector<DWORD> waited(kCallers, 0);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            const DWORD t0 = GetTickCount();
            p.enableWindow(slow.handle(i), false);
            began[static_cast<std::size_t>(i)] = t0;
            waited[static_cast<std::size_t>(i)] = GetTickCount() - t0;
        });
        Sleep(kApartMs);
    }
    for (std::thread& t : callers) t.join();
    ASSERT_TRUE(test::lineServed(slow.threadId(), 5000));
    // Each caller waits for its own call while it is made within a second of
    // that call, and a second at the most: not for the whole backlog before it.
    std::vector<DWORD> madeAt(kCallers, 0);
    for (const auto& [window, at] : slow.enabledAt()) madeAt[static_cast<std::size_t>(window)] = at;
    int capped = 0;
    for (int i = 0; i < kCallers; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ASSERT_NE(madeAt[k], 0u) << "caller " << i << "'s call made";
        const DWORD want = std::min<DWORD>(madeAt[k] - began[k], 1000);
        capped += want == 1000 ? 1 : 0;
        EXPECT_GE(waited[k] + 30, want) << "caller " << i;
        EXPECT_LE(waited[k], want + 200) << "caller " << i;
    }
    // (i + 1) x 300 ms behind the first, begun i x 40 ms after it: from the
    // fourth caller on, the backlog is longer than the bound.
    EXPECT_GE(capped, 2) << "the backlog outlasted the bound for the last callers";
    // The calls are made in the order they were asked for.
    for (std::size_t i = 0; i < began.size(); ++i)
        for (std::size_t j = 0; j < began.size(); ++j)
            if (began[i] + 5 < began[j]) {
                EXPECT_LT(madeAt[i], madeAt[j]) << "callers " << i << " and " << j;
            }
}

// The test prefix has no sound driver: waveOutOpen fails, and every call must
// still return and leave nothing behind.
TEST(Win32Platform, SoundCallsAreSafeWithoutADevice) {
    Win32Platform p;
    const auto alarm = embeddedResource("ALARM_WAV");
    ASSERT_FALSE(alarm.empty());
    const std::uint8_t garbage[64] = {'R', 'I', 'F', 'F'};
    p.stopAllSound();
    p.playSoundLoop(alarm);
    p.playSoundLoop(alarm);
    p.playSoundLoop(garbage);
    p.playSoundLoop({});
    p.stopAllSound();
    p.stopAllSound();
    const DWORD t0 = GetTickCount();
    p.beep(555, 150);
    EXPECT_LT(GetTickCount() - t0, 2000u);
}

// Runs only where the prefix has a sound device (the null-device run of
// tests/win32/null_sound_device.sh): a looping buffer handed to a real device
// is replaced and stopped without the calls hanging.
TEST(Win32Platform, ALoopPlaysAndStopsOnADevice) {
    if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no sound device in this prefix";
    Win32Platform p;
    const auto alarm = embeddedResource("ALARM_WAV");
    p.playSoundLoop(alarm);
    Sleep(300);
    p.playSoundLoop(alarm);
    // Longer than the sound: it must still be looping when stopped.
    Sleep(2500);
    const DWORD t0 = GetTickCount();
    p.stopAllSound();
    p.stopAllSound();
    EXPECT_LT(GetTickCount() - t0, 1000u);
    p.playSoundLoop(alarm);
    p.stopAllSound();
}

HWND findBox(const std::wstring& caption, int waitMs) {
    for (int waited = 0; waited <= waitMs; waited += 20) {
        if (HWND box = FindWindowW(L"#32770", caption.c_str())) return box;
        Sleep(20);
    }
    return nullptr;
}

std::string gbkOf(const std::wstring& text) {
    return win32::narrowToGbk(text);
}

// A worker's blocking box is closed by its run's stop, and the worker unwinds.
TEST(Win32Platform, AStopClosesAWorkersBlockingBox) {
    Win32Platform p;
    StopSource run;
    const std::wstring caption = L"停止测试";
    auto worker = std::async(std::launch::async, [&] {
        RunBinding bind(run);
        p.showMessageBox(gbkOf(L"等待"), gbkOf(caption), MB_TASKMODAL);
    });
    const HWND box = findBox(caption, 5000);
    ASSERT_NE(box, nullptr);
    const DWORD t0 = GetTickCount();
    run.requestStop();
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_THROW(worker.get(), RunStopped);
    EXPECT_LT(GetTickCount() - t0, 2000u);
    EXPECT_FALSE(IsWindow(box));

    // A run already stopped shows no box at all.
    auto late = std::async(std::launch::async, [&] {
        RunBinding bind(run);
        p.showMessageBox("late", "late box", 0);
    });
    EXPECT_THROW(late.get(), RunStopped);
    EXPECT_EQ(FindWindowW(L"#32770", L"late box"), nullptr);
}

// A stop that comes while the box is being made (before its window exists,
// or just as it appears) must still close it: stops at a spread of moments
// after the worker starts.
TEST(Win32Platform, AStopWhileTheBoxIsBeingShownStillClosesIt) {
    Win32Platform p;
    for (int delayMs = 0; delayMs < 40; delayMs += 4) {
        StopSource run;
        auto worker = std::async(std::launch::async, [&] {
            RunBinding bind(run);
            p.showMessageBox("race", "race box", 0);
        });
        Sleep(static_cast<DWORD>(delayMs));
        run.requestStop();
        ASSERT_EQ(worker.wait_for(std::chrono::seconds(3)), std::future_status::ready) << delayMs;
        EXPECT_THROW(worker.get(), RunStopped) << delayMs;
        EXPECT_EQ(FindWindowW(L"#32770", L"race box"), nullptr) << delayMs;
    }
}

// Sees the moment a Lock is handed from the thread that gives it up to a
// thread that waits for it: the lock tells its hook then, on the giving
// thread, before its unlock returns. Only the thread marked waits through it.
class HandoverWatch : public BlockingHook {
public:
    explicit HandoverWatch(std::wstring boxCaption) : caption_(std::move(boxCaption)), previous_(blockingHook()) {
        installBlockingHook(this);
    }
    ~HandoverWatch() {
        installBlockingHook(previous_);
        CloseHandle(waiting_);
    }
    HandoverWatch(const HandoverWatch&) = delete;
    HandoverWatch& operator=(const HandoverWatch&) = delete;

    // Marks the calling thread as the one whose wait is watched.
    static void watchThisThread() { tWatched = true; }
    // Set once the watched thread waits for the lock.
    HANDLE waiting() const { return waiting_; }
    bool handedOver() const { return handedOver_.load(); }
    bool boxShownThen() const { return boxShownThen_.load(); }

    void* beginBlocked() override {
        if (!tWatched) return nullptr;
        SetEvent(waiting_);
        return this;
    }
    void wake(void*) override {
        const HWND box = FindWindowW(L"#32770", caption_.c_str());
        boxShownThen_ = box != nullptr && IsWindowVisible(box);
        handedOver_ = true;
    }
    void resume(void*) override {}

private:
    static inline thread_local PerThread<bool> tWatched = false;
    const std::wstring caption_;
    BlockingHook* const previous_;
    HANDLE waiting_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> handedOver_{false};
    std::atomic<bool> boxShownThen_{false};
};

// A box that must come up between other threads' key chords: shown under
// their lock, which it gives up once it is up, not before and not when it is
// answered; the asynchronous box's call returns only once its box shows.
TEST(Win32Platform, ABoxShownUnderALockUnlocksItOnceUpAndTheAsyncCallReturnsOnceItsBoxShows) {
    Win32Platform p;
    StopSource run;
    {
        HandoverWatch watch(L"held box");
        Lock held;
        const HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The worker holds the lock and another thread waits for it before
        // the box is asked for.
        auto worker = std::async(std::launch::async, [&] {
            RunBinding bind(run);
            held.lock();
            SetEvent(locked);
            WaitForSingleObject(watch.waiting(), 5000);
            p.showMessageBoxUnlocking("held", "held box", 0, held);
        });
        WaitForSingleObject(locked, 5000);
        CloseHandle(locked);
        std::thread waiter([&] {
            HandoverWatch::watchThisThread();
            held.lock();
            held.unlock();
        });
        const HWND box = findBox(L"held box", 5000);
        EXPECT_NE(box, nullptr);
        for (int waited = 0; waited <= 2000 && !watch.handedOver(); waited += 10) Sleep(10);
        EXPECT_TRUE(watch.handedOver()) << "the lock is kept while the box waits for its answer";
        EXPECT_TRUE(watch.boxShownThen()) << "given up before the box showed";
        EXPECT_TRUE(box != nullptr && IsWindowVisible(box));
        run.requestStop();
        EXPECT_EQ(worker.wait_for(std::chrono::seconds(3)), std::future_status::ready);
        EXPECT_THROW(worker.get(), RunStopped);
        waiter.join();
        EXPECT_TRUE(held.try_lock()) << "free once the box's call returned";
        held.unlock();
    }

    p.showMessageBoxAsync("async", "shown box", 0);
    const HWND asyncBox = FindWindowW(L"#32770", L"shown box");
    ASSERT_NE(asyncBox, nullptr) << "returned before its box was made";
    EXPECT_TRUE(IsWindowVisible(asyncBox));
    PostMessageW(asyncBox, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 100 && IsWindow(asyncBox); ++i) Sleep(20);
    EXPECT_FALSE(IsWindow(asyncBox));
}

// A box about a game window comes up centred on that window, moved onto the
// screen where it would stick out, in that window's band (a box behind a
// topmost window it is about would not be seen), owned by nobody (an owner in
// the game's process would be disabled while the box is up): blocking,
// unlocking or asynchronous alike.
TEST(Win32Platform, ABoxAboutAWindowComesUpCentredOnItAndOwnedByNobody) {
    Win32Platform p;
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    enum class How { Blocking, Unlocking, Async };
    struct Case {
        const char* what;
        How how;
        POINT at;      // the window's top-left; it is 648 x 488
        bool inside;   // the box fits within the window where it stands
        bool topmost;  // the window is in the topmost band
    } cases[] = {
        {"blocking, in the screen", How::Blocking, {400, 300}, true, true},
        {"unlocking, in the screen", How::Unlocking, {1200, 100}, true, true},
        {"asynchronous, in the screen", How::Async, {700, 600}, true, true},
        {"asynchronous, not topmost", How::Async, {300, 200}, true, false},
        {"asynchronous, half off the right and the bottom",
         How::Async,
         {work.right - 200, work.bottom - 150},
         false,
         true},
        {"blocking, half off the left and the top", How::Blocking, {work.left - 450, work.top - 340}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HWND target =
            CreateWindowExW(WS_EX_TOOLWINDOW | (c.topmost ? WS_EX_TOPMOST : 0), L"STATIC", L"box target",
                            WS_POPUP | WS_VISIBLE, c.at.x, c.at.y, 648, 488, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(target, nullptr);
        const WindowHandle over = reinterpret_cast<WindowHandle>(target);
        const std::wstring caption = L"over box " + std::to_wstring(++n);
        const std::string text = gbkOf(L"无法识别角色的钓鱼位置，请检查钓鱼窗口是否被挡住了。");
        Lock held;
        std::future<void> shown;
        if (c.how == How::Async) {
            p.showMessageBoxAsync(text, gbkOf(caption), MB_TASKMODAL, over);
        } else {
            shown = std::async(std::launch::async, [&] {
                if (c.how == How::Blocking) {
                    p.showMessageBox(text, gbkOf(caption), MB_TASKMODAL, over);
                } else {
                    held.lock();
                    p.showMessageBoxUnlocking(text, gbkOf(caption), MB_TASKMODAL, held, over);
                }
            });
        }
        const HWND box = findBox(caption, 5000);
        ASSERT_NE(box, nullptr);
        Sleep(100);
        RECT b{};
        RECT w{};
        GetWindowRect(box, &b);
        GetWindowRect(target, &w);
        const LONG bw = b.right - b.left;
        const LONG bh = b.bottom - b.top;
        EXPECT_TRUE(b.left >= work.left && b.top >= work.top && b.right <= work.right && b.bottom <= work.bottom)
            << "on the screen";
        if (c.inside) {
            EXPECT_LE(std::abs((b.left + b.right) - (w.left + w.right)), 2) << "centred across";
            EXPECT_LE(std::abs((b.top + b.bottom) - (w.top + w.bottom)), 2) << "centred down";
            EXPECT_TRUE(b.left >= w.left && b.top >= w.top && b.right <= w.right && b.bottom <= w.bottom)
                << "within its window";
        } else {
            // As near the window's middle as the screen lets it be.
            const LONG wantLeft = std::clamp((w.left + w.right) / 2 - bw / 2, work.left, work.right - bw);
            const LONG wantTop = std::clamp((w.top + w.bottom) / 2 - bh / 2, work.top, work.bottom - bh);
            EXPECT_LE(std::abs(b.left - wantLeft), 1);
            EXPECT_LE(std::abs(b.top - wantTop), 1);
        }
        EXPECT_EQ((GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topmost) << "in its window's band";
        EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
        EXPECT_TRUE(IsWindowEnabled(target)) << "the window the box is about stays enabled";
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        if (shown.valid()) {
            ASSERT_EQ(shown.wait_for(std::chrono::seconds(3)), std::future_status::ready);
            shown.get();
        }
        for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(20);
        DestroyWindow(target);
    }
    // A box about no window stays where the system puts it: on the screen.
    p.showMessageBoxAsync("plain", "plain box", MB_TASKMODAL);
    const HWND plain = findBox(L"plain box", 5000);
    ASSERT_NE(plain, nullptr);
    RECT b{};
    GetWindowRect(plain, &b);
    EXPECT_TRUE(b.left >= work.left && b.right <= work.right && b.top >= work.top && b.bottom <= work.bottom);
    PostMessageW(plain, WM_COMMAND, IDOK, 0);
}

// Without a run the box waits for the user; the asynchronous one returns at
// once and its box stays until answered.
TEST(Win32Platform, BoxesWithoutARunWaitForTheUser) {
    Win32Platform p;
    p.showMessageBoxAsync("async", "async box", 0);
    const HWND asyncBox = findBox(L"async box", 5000);
    ASSERT_NE(asyncBox, nullptr);
    auto blocking = std::async(std::launch::async, [&] { p.showMessageBox("wait", "blocking box", 0); });
    const HWND box = findBox(L"blocking box", 5000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(blocking.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(blocking.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_NO_THROW(blocking.get());
    EXPECT_TRUE(IsWindow(asyncBox)) << "the other box is still open";
    PostMessageW(asyncBox, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 100 && IsWindow(asyncBox); ++i) Sleep(20);
    EXPECT_FALSE(IsWindow(asyncBox));
}

}  // namespace
}  // namespace fr
