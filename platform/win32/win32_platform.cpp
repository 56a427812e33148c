#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/lock.h"
#include "platform/per_thread.h"
#include "platform/stop.h"
#include "platform/thread_random.h"
#include "platform/wav_image.h"
#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"
#include "platform/win32/window_thread_calls.h"

// After windows.h, whose types it uses.
#include <mmsystem.h>

namespace fr {

namespace {
HDC toHdc(DeviceContext dc) {
    return reinterpret_cast<HDC>(dc);
}
HWND toHwnd(WindowHandle w) {
    return reinterpret_cast<HWND>(w);
}
WindowHandle fromHwnd(HWND w) {
    return reinterpret_cast<WindowHandle>(w);
}

// The enumeration callbacks collect into a list of the caller's own, so two
// listings on different threads never share a buffer.
BOOL CALLBACK collectVisible(HWND window, LPARAM list) {
    if (window == nullptr) return FALSE;
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) {
        reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(fromHwnd(window));
    }
    return TRUE;
}

BOOL CALLBACK collectAll(HWND window, LPARAM list) {
    if (window == nullptr) return FALSE;
    reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(fromHwnd(window));
    return TRUE;
}

win32::WindowThreadCalls& windowThreadCalls() {
    return win32::WindowThreadCalls::shared();
}

// A call that waits for the window's thread, bounded through that thread's
// line; made directly on a window of the calling thread, which only the
// caller itself can answer, and on one that is gone. True when it was made
// before the return.
bool callOnWindowThread(HWND window, std::function<void()> call) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (thread == 0 || thread == GetCurrentThreadId()) {
        call();
        return true;
    }
    return windowThreadCalls().call(thread, std::move(call));
}

// After a window call made within its bound, activates the window at the
// caller's call and waits for the switch within what is left of the bound
// (under wine the window's own thread makes it when it gets to it), so it
// lands before the caller gives up the lock that orders its input.
void activateWithin(HWND w, std::chrono::steady_clock::time_point until) {
    SetForegroundWindow(w);
    win32::waitHandlingSentMessagesUntil([w] { return GetForegroundWindow() == w; }, until);
}
}  // namespace

// A window DC kept across a move of another process's window keeps its old
// origin under wine (Windows updates it). The window's own client origin is
// the truth; a DC that disagrees with it is read through a fresh one.
static bool clientOriginOf(HWND window, POINT& out) {
    out = POINT{0, 0};
    return window != nullptr && ClientToScreen(window, &out);
}

ColorRef Win32Platform::getPixel(DeviceContext dc, int x, int y) {
    const HWND window = WindowFromDC(toHdc(dc));
    POINT kept{};
    POINT actual{};
    if (clientOriginOf(window, actual) && GetDCOrgEx(toHdc(dc), &kept) && (kept.x != actual.x || kept.y != actual.y)) {
        win32::ScopedGetDC fresh(window);
        if (fresh.get() != nullptr) return static_cast<ColorRef>(GetPixel(fresh.get(), x, y));
    }
    return static_cast<ColorRef>(GetPixel(toHdc(dc), x, y));
}

namespace {
// A memory DC with a 32-bit top-down DIB section for block reads, made once
// and used again: making a section maps memory and freeing it unmaps it, and
// at a few hundred blocks a second that churn cost more than the reads.
class BlockBuffer {
public:
    ~BlockBuffer() { release(); }
    // Copies the rectangle of source into the buffer; its pixels, rows
    // width() apart, or null when the copy failed.
    const std::uint32_t* copy(HDC source, const Rect& r) {
        if (!fits(r.width(), r.height()) && !make(std::max(r.width(), width_), std::max(r.height(), height_)))
            return nullptr;
        if (!BitBlt(memory_, 0, 0, r.width(), r.height(), source, r.left, r.top, SRCCOPY)) return nullptr;
        GdiFlush();
        return static_cast<const std::uint32_t*>(bits_);
    }
    int width() const { return width_; }

private:
    bool fits(int w, int h) const { return memory_ != nullptr && w <= width_ && h <= height_; }
    bool make(int w, int h) {
        release();
        memory_ = CreateCompatibleDC(nullptr);
        if (memory_ == nullptr) return false;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        section_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (section_ == nullptr || bits_ == nullptr) {
            release();
            return false;
        }
        previous_ = SelectObject(memory_, section_);
        width_ = w;
        height_ = h;
        return true;
    }
    void release() {
        if (memory_ != nullptr && previous_ != nullptr) SelectObject(memory_, previous_);
        if (section_ != nullptr) DeleteObject(section_);
        if (memory_ != nullptr) DeleteDC(memory_);
        memory_ = nullptr;
        section_ = nullptr;
        previous_ = nullptr;
        bits_ = nullptr;
        width_ = 0;
        height_ = 0;
    }

    HDC memory_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The buffers of block reads, each lent to one read at a time. They belong to
// the process rather than to the threads that read, since a thread's own
// objects cannot be given back when it ends (per_thread.h); so there are as
// many as reads ever ran at once, each as large as the largest it served.
class BlockBuffers {
public:
    class Lease {
    public:
        explicit Lease(BlockBuffers& from) : from_(from), buffer_(from.take()) {}
        ~Lease() { from_.give(std::move(buffer_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        BlockBuffer& operator*() const { return *buffer_; }
        BlockBuffer* operator->() const { return buffer_.get(); }

    private:
        BlockBuffers& from_;
        std::unique_ptr<BlockBuffer> buffer_;
    };

private:
    std::unique_ptr<BlockBuffer> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (idle_.empty()) return std::make_unique<BlockBuffer>();
        std::unique_ptr<BlockBuffer> b = std::move(idle_.back());
        idle_.pop_back();
        return b;
    }
    void give(std::unique_ptr<BlockBuffer> b) {
        std::lock_guard<std::mutex> hold(mutex_);
        idle_.push_back(std::move(b));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<BlockBuffer>> idle_;
};

// Never destroyed: a thread may read until the process ends.
BlockBuffers& blockBuffers() {
    static auto* buffers = new BlockBuffers;
    return *buffers;
}
}  // namespace

void Win32Platform::readPixels(DeviceContext dc, const Rect& r, std::vector<ColorRef>& out) {
    out.clear();
    if (r.empty()) return;
    const HWND window = WindowFromDC(toHdc(dc));
    POINT kept{};
    POINT actual{};
    std::optional<win32::ScopedGetDC> fresh;
    HDC source = toHdc(dc);
    if (clientOriginOf(window, actual) && GetDCOrgEx(source, &kept) && (kept.x != actual.x || kept.y != actual.y)) {
        fresh.emplace(window);
        if (fresh->get() != nullptr) source = fresh->get();
    }
    RECT client{};
    const bool clientKnown = window != nullptr && GetClientRect(window, &client);
    const int w = r.width();
    const int h = r.height();
    const BlockBuffers::Lease buffer(blockBuffers());
    const std::uint32_t* px = buffer->copy(source, r);
    if (px == nullptr) {
        Platform::readPixels(dc, r, out);
        return;
    }
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int cx = r.left + x;
            const int cy = r.top + y;
            // GetPixel gives CLR_INVALID outside the client area; so does this.
            const bool inside =
                !clientKnown || (cx >= client.left && cx < client.right && cy >= client.top && cy < client.bottom);
            const std::uint32_t v = px[static_cast<std::size_t>(y) * buffer->width() + x];  // 0x00RRGGBB
            out[static_cast<std::size_t>(y) * w + x] =
                inside ? static_cast<ColorRef>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF)) : kClrInvalid;
        }
    }
}

bool Win32Platform::dcOrigin(DeviceContext dc, Point& origin) {
    POINT p{};
    if (!clientOriginOf(WindowFromDC(toHdc(dc)), p) && !GetDCOrgEx(toHdc(dc), &p)) return false;
    origin = Point{static_cast<int>(p.x), static_cast<int>(p.y)};
    return true;
}

Size Win32Platform::displaySize() {
    return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool Win32Platform::captureScreen(const Rect& r, RawPixels& out) {
    if (r.empty()) return false;
    const int w = r.width();
    const int h = r.height();
    win32::ScopedGetDC screen(nullptr);
    if (screen.get() == nullptr) return false;
    win32::ScopedCompatibleDC memory(screen.get());
    if (memory.get() == nullptr) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down, as RawPixels wants
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    win32::ScopedGdiObject section(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (section.get() == nullptr || bits == nullptr) return false;
    {
        win32::ScopedSelectObject select(memory.get(), section.get());
        if (!BitBlt(memory.get(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY)) return false;
    }
    GdiFlush();
    const int stride = (w * 3 + 3) / 4 * 4;
    out.width = w;
    out.height = h;
    out.bgr.resize(static_cast<std::size_t>(w) * h * 3);
    const auto* src = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < h; ++y) {
        std::memcpy(out.bgr.data() + static_cast<std::size_t>(y) * w * 3, src + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(w) * 3);
    }
    return true;
}

std::uint32_t Win32Platform::tickCount() {
    return GetTickCount();
}

void Win32Platform::sleep(int ms) {
    const StopSource* run = currentRun();
    if (run == nullptr) {
        Sleep(static_cast<DWORD>(ms < 0 ? 0 : ms));
        return;
    }
    if (!run->waitFor(std::chrono::milliseconds(ms < 0 ? 0 : ms))) throw RunStopped{};
}

int Win32Platform::randomBetween(int lo, int hi) {
    return threadRandomBetween(lo, hi, GetTickCount());
}

std::vector<WindowHandle> Win32Platform::visibleTopLevelWindows() {
    std::vector<WindowHandle> out;
    EnumWindows(collectVisible, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::string Win32Platform::windowClassName(WindowHandle window) {
    wchar_t name[256];
    const int n = GetClassNameW(toHwnd(window), name, 256);
    return n > 0 ? win32::narrowToGbk(std::wstring_view(name, static_cast<std::size_t>(n))) : std::string();
}

std::string Win32Platform::windowTitle(WindowHandle window) {
    // GetWindowTextW reads another process's caption from the system without
    // sending it a message, so a hung game client cannot hang the caller.
    const int length = GetWindowTextLengthW(toHwnd(window));
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(toHwnd(window), text.data(), length + 1);
    if (n <= 0) return {};
    text.resize(static_cast<std::size_t>(n));
    return win32::narrowToGbk(text);
}

std::uint32_t Win32Platform::windowThreadId(WindowHandle window) {
    return GetWindowThreadProcessId(toHwnd(window), nullptr);
}

std::vector<WindowHandle> Win32Platform::threadWindows(std::uint32_t threadId) {
    std::vector<WindowHandle> out;
    if (threadId != 0) EnumThreadWindows(threadId, collectAll, reinterpret_cast<LPARAM>(&out));
    return out;
}

void Win32Platform::showWindow(WindowHandle window, bool show) {
    const HWND w = toHwnd(window);
    if (!show) {
        callOnWindowThread(w, [w] { ShowWindow(w, SW_HIDE); });
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowAnswerTimeoutMs);
    // Shown as SW_SHOWNORMAL shows it, without its activation: left in a hung
    // thread's line the show is made whenever the thread answers, maybe inside
    // another window's key chord, whose keys the window would then take.
    const bool made = callOnWindowThread(w, [w] { ShowWindow(w, SW_SHOWNOACTIVATE); });
    if (made && IsWindow(w)) activateWithin(w, until);
}

void Win32Platform::setTopmost(WindowHandle window, bool topmost) {
    const HWND w = toHwnd(window);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowAnswerTimeoutMs);
    // The band change itself never activates: left in a hung thread's line it
    // is made whenever the thread answers, maybe inside another window's key
    // chord. Made within the bound, the caller activates the window itself,
    // under whatever lock orders its input.
    const bool made = callOnWindowThread(w, [w, topmost] {
        SetWindowPos(w, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });
    if (made && IsWindow(w)) activateWithin(w, until);
}

bool Win32Platform::isTopmost(WindowHandle window) {
    return (GetWindowLongPtrW(toHwnd(window), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool Win32Platform::windowRect(WindowHandle window, Rect& out) {
    RECT r{};
    if (!GetWindowRect(toHwnd(window), &r)) return false;
    out =
        Rect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
    return true;
}

bool Win32Platform::clientRect(WindowHandle window, Rect& out) {
    RECT r{};
    if (!GetClientRect(toHwnd(window), &r)) return false;
    out =
        Rect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
    return true;
}

void Win32Platform::moveWindow(WindowHandle window, const Rect& to) {
    const HWND w = toHwnd(window);
    callOnWindowThread(w, [w, to] { MoveWindow(w, to.left, to.top, to.width(), to.height(), TRUE); });
}

void Win32Platform::enableWindow(WindowHandle window, bool enable) {
    const HWND w = toHwnd(window);
    callOnWindowThread(w, [w, enable] { EnableWindow(w, enable); });
}

bool Win32Platform::isWindowEnabled(WindowHandle window) {
    return IsWindowEnabled(toHwnd(window)) != FALSE;
}

bool Win32Platform::isIconic(WindowHandle window) {
    return IsIconic(toHwnd(window)) != FALSE;
}

void Win32Platform::setForegroundWindow(WindowHandle window) {
    const HWND w = toHwnd(window);
    const DWORD thread = GetWindowThreadProcessId(w, nullptr);
    // A switch to a window whose thread does not answer lands whenever it
    // answers again: after the stop has handed the window back, or inside
    // another window's key chord. So it is asked for only once the thread has
    // answered a message just now, and never of a thread known to hang.
    if (thread != 0 && thread != GetCurrentThreadId() &&
        !windowThreadCalls().callUnlessHung(thread, [w] { SendMessageW(w, WM_NULL, 0, 0); }))
        return;
    SetForegroundWindow(w);
}

WindowHandle Win32Platform::foregroundWindow() {
    return fromHwnd(GetForegroundWindow());
}

DeviceContext Win32Platform::getWindowDc(WindowHandle window) {
    return reinterpret_cast<DeviceContext>(GetDC(toHwnd(window)));
}

void Win32Platform::releaseWindowDc(WindowHandle window, DeviceContext dc) {
    if (dc != 0) ReleaseDC(toHwnd(window), toHdc(dc));
}

bool Win32Platform::sendMouseMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                     std::uint32_t lParam) {
    const HWND w = toHwnd(window);
    const auto wp = static_cast<WPARAM>(wParam);
    const auto lp = static_cast<LPARAM>(lParam);
    // Behind calls that wait in the window thread's line the message waits
    // too, in its turn: sent past them it would take its own whole bound on
    // a thread already known to hang.
    if (windowThreadCalls().anyLine()) {
        const DWORD thread = GetWindowThreadProcessId(w, nullptr);
        if (thread != 0 && thread != GetCurrentThreadId()) {
            const std::optional<bool> sent = windowThreadCalls().sendMouseIfQueued(thread, w, message, wp, lp);
            if (sent) return *sent;
        }
    }
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(w, message, wp, lp, SMTO_ABORTIFHUNG, static_cast<UINT>(kMouseMessageTimeoutMs),
                               &result) != 0;
}

void Win32Platform::keyEvent(int virtualKey, bool up) {
    keybd_event(static_cast<BYTE>(virtualKey), 0, up ? KEYEVENTF_KEYUP : 0, 0);
}

namespace {

// The one waveOut device the program plays on. It lives until the process
// ends and is never destroyed: a static destructor closing a device at exit
// could run after winmm has begun to shut down.
class SoundPlayer {
public:
    static SoundPlayer& instance() {
        static SoundPlayer* player = new SoundPlayer;
        return *player;
    }

    void playLoop(std::span<const std::uint8_t> image) {
        std::lock_guard<std::mutex> lock(mutex_);
        stopLocked();
        const std::optional<WavImage> wav = parseWav(image);
        if (!wav) return;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = wav->channels;
        format.nSamplesPerSec = wav->samplesPerSecond;
        format.nAvgBytesPerSec = wav->bytesPerSecond;
        format.nBlockAlign = wav->blockAlign;
        format.wBitsPerSample = wav->bitsPerSample;
        // No device (or none that takes the format) means no sound, not an error.
        if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            device_ = nullptr;
            return;
        }
        // A copy of our own, so the device never reads bytes the caller may drop.
        samples_.assign(wav->data.begin(), wav->data.end());
        header_ = WAVEHDR{};
        header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
        header_.dwBufferLength = static_cast<DWORD>(samples_.size());
        header_.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        // The most loops waveOut counts: years of a two-second sound.
        header_.dwLoops = 0xFFFFFFFFu;
        if (waveOutPrepareHeader(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            waveOutClose(device_);
            device_ = nullptr;
            return;
        }
        prepared_ = true;
        if (waveOutWrite(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) stopLocked();
    }

    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopLocked();
    }

private:
    void stopLocked() {
        if (device_ == nullptr) return;
        // Reset hands the looping buffer back at once, so it can be unprepared.
        waveOutReset(device_);
        if (prepared_) waveOutUnprepareHeader(device_, &header_, sizeof header_);
        prepared_ = false;
        waveOutClose(device_);
        device_ = nullptr;
    }

    std::mutex mutex_;
    // Guarded by mutex_.
    HWAVEOUT device_ = nullptr;
    WAVEHDR header_{};
    bool prepared_ = false;
    std::vector<std::uint8_t> samples_;
};

// What a blocking box shown for a run shares with the run's stop callback,
// which runs on the stopping thread and may outlive the box's call.
struct BoxWatch {
    std::mutex mutex;
    // Guarded by mutex.
    HWND box = nullptr;
    bool stopped = false;
    bool done = false;

    void closeBox() {
        if (box != nullptr && !done) PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

thread_local PerThread<BoxWatch*> tBoxWatch = nullptr;

bool isDialogClass(HWND window) {
    wchar_t name[16];
    const int n = GetClassNameW(window, name, 16);
    return n > 0 && std::wstring_view(name, static_cast<std::size_t>(n)) == L"#32770";
}

// Learns the box's window the moment it is created, so a stop that came
// before the box existed still closes it.
LRESULT CALLBACK watchBoxCreation(int code, WPARAM wParam, LPARAM lParam) noexcept {
    BoxWatch* watch = tBoxWatch;
    if (code == HCBT_CREATEWND && watch != nullptr) {
        const HWND created = reinterpret_cast<HWND>(wParam);
        std::lock_guard<std::mutex> lock(watch->mutex);
        if (watch->box == nullptr && isDialogClass(created)) {
            watch->box = created;
            if (watch->stopped) watch->closeBox();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ScopedHook {
public:
    explicit ScopedHook(HHOOK hook) : hook_(hook) {}
    ~ScopedHook() {
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
    HHOOK get() const { return hook_; }

private:
    HHOOK hook_;
};

BOOL CALLBACK findDialog(HWND window, LPARAM out) {
    if (!isDialogClass(window)) return TRUE;
    *reinterpret_cast<HWND*>(out) = window;
    return FALSE;
}

// The box among a thread's windows, for when the creation hook could not be set.
HWND findThreadBox(DWORD threadId) {
    HWND found = nullptr;
    EnumThreadWindows(threadId, findDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Points the creation hook at the calling thread's watch for a scope.
class WatchBinding {
public:
    explicit WatchBinding(BoxWatch* watch) { tBoxWatch = watch; }
    ~WatchBinding() { tBoxWatch = nullptr; }
    WatchBinding(const WatchBinding&) = delete;
    WatchBinding& operator=(const WatchBinding&) = delete;
};

// The lock the calling thread's box unlocks once it is up, and the
// zero-delay timer that tells: its WM_TIMER is dispatched by the box's own
// modal loop, which runs once the box is shown and active.
thread_local PerThread<Lock*> tHeldUntilShown = nullptr;
thread_local PerThread<UINT_PTR> tShownTimer = 0;

void releaseHeldUntilShown() {
    if (tShownTimer != 0) KillTimer(nullptr, std::exchange(tShownTimer, 0));
    if (Lock* held = std::exchange(tHeldUntilShown, nullptr)) held->unlock();
}

VOID CALLBACK heldBoxShown(HWND, UINT, UINT_PTR, DWORD) noexcept {
    releaseHeldUntilShown();
}

// Right before a box of the calling thread: arms the timer, or without one
// unlocks at once, so the lock is never kept while a person answers.
void armHeldUntilShown() {
    if (tHeldUntilShown == nullptr || tShownTimer != 0) return;
    tShownTimer = SetTimer(nullptr, 0, 0, heldBoxShown);
    if (tShownTimer == 0) releaseHeldUntilShown();
}

// The window the calling thread's box comes up over, while the box is made.
thread_local PerThread<HWND> tBoxOver = nullptr;

// Centres the box on the window it is about, kept within that window's
// monitor: the box has no owner (one in the game's process would disable the
// game window), so the system would put it in the screen's middle. Over a
// window in the topmost band (one the start placed) the box joins that band,
// or it would come up behind the very window it is about.
void centreBoxOver(HWND box, HWND over) {
    RECT b{};
    RECT o{};
    if (!GetWindowRect(box, &b) || !GetWindowRect(over, &o)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST), &monitor)) screen = monitor.rcWork;
    const auto place = [](LONG centre, LONG size, LONG low, LONG high) {
        return std::clamp(centre - size / 2, low, std::max(low, high - size));
    };
    const LONG x = place((o.left + o.right) / 2, b.right - b.left, screen.left, screen.right);
    const LONG y = place((o.top + o.bottom) / 2, b.bottom - b.top, screen.top, screen.bottom);
    const bool topmost = (GetWindowLongPtrW(over, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowPos(box, topmost ? HWND_TOPMOST : nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | (topmost ? 0 : SWP_NOZORDER));
}

// Moves the box once it has laid itself out (its WM_INITDIALOG), before it shows.
LRESULT CALLBACK placeBoxOnInit(int code, WPARAM wParam, LPARAM lParam) noexcept {
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && sent != nullptr && sent->message == WM_INITDIALOG && isDialogClass(sent->hwnd)) {
        if (const HWND over = std::exchange(tBoxOver, nullptr); over != nullptr && IsWindow(over))
            centreBoxOver(sent->hwnd, over);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// For the calling thread's next box: comes up over `over` (nothing for 0).
class BoxPlacement {
public:
    explicit BoxPlacement(WindowHandle over)
        : hook_(over == 0 ? nullptr
                          : SetWindowsHookExW(WH_CALLWNDPROCRET, placeBoxOnInit, nullptr, GetCurrentThreadId())) {
        if (hook_.get() != nullptr) tBoxOver = toHwnd(over);
    }
    ~BoxPlacement() { tBoxOver = nullptr; }
    BoxPlacement(const BoxPlacement&) = delete;
    BoxPlacement& operator=(const BoxPlacement&) = delete;

private:
    ScopedHook hook_;
};

// What an asynchronous box's thread tells the caller waiting for it to be up.
struct BoxUp {
    std::mutex mutex;
    std::condition_variable changed;
    bool up = false;  // guarded by mutex

    void tell() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            up = true;
        }
        changed.notify_all();
    }
};

thread_local PerThread<BoxUp*> tBoxUp = nullptr;

VOID CALLBACK asyncBoxShown(HWND, UINT, UINT_PTR timer, DWORD) noexcept {
    KillTimer(nullptr, timer);
    if (BoxUp* up = std::exchange(tBoxUp, nullptr)) up->tell();
}

}  // namespace

void Win32Platform::playSoundLoop(std::span<const std::uint8_t> wav) {
    SoundPlayer::instance().playLoop(wav);
}

void Win32Platform::stopAllSound() {
    SoundPlayer::instance().stop();
}

void Win32Platform::beep(int frequency, int durationMs) {
    Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(durationMs < 0 ? 0 : durationMs));
}

void Win32Platform::showMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                                   WindowHandle over) {
    const std::wstring wideText = win32::widenGbk(text);
    const std::wstring wideCaption = win32::widenGbk(caption);
    const BoxPlacement placement(over);
    const StopSource* run = currentRun();
    if (run == nullptr) {
        armHeldUntilShown();
        MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), flags);
        return;
    }
    if (run->stopRequested()) throw RunStopped{};

    auto watch = std::make_shared<BoxWatch>();
    {
        WatchBinding bound(watch.get());
        ScopedHook hook(SetWindowsHookExW(WH_CBT, watchBoxCreation, nullptr, GetCurrentThreadId()));
        OnStop closeOnStop(*run, [watch, threadId = GetCurrentThreadId()] {
            std::lock_guard<std::mutex> lock(watch->mutex);
            watch->stopped = true;
            if (watch->box == nullptr) watch->box = findThreadBox(threadId);
            watch->closeBox();
        });
        armHeldUntilShown();
        MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), flags);
        std::lock_guard<std::mutex> lock(watch->mutex);
        // The handle may be reused once the box is gone: never post to it again.
        watch->done = true;
    }
    if (run->stopRequested()) throw RunStopped{};
}

void Win32Platform::showMessageBoxUnlocking(const std::string& text, const std::string& caption, std::uint32_t flags,
                                            Lock& held, WindowHandle over) {
    tHeldUntilShown = &held;
    struct Release {
        ~Release() { releaseHeldUntilShown(); }
    } atReturn;
    showMessageBox(text, caption, flags, over);
}

void Win32Platform::showMessageBoxAsync(const std::string& text, const std::string& caption, std::uint32_t flags,
                                        WindowHandle over) {
    auto up = std::make_shared<BoxUp>();
    try {
        std::thread([text = win32::widenGbk(text), caption = win32::widenGbk(caption), flags, up, over] {
            const BoxPlacement placement(over);
            tBoxUp = up.get();
            const UINT_PTR timer = SetTimer(nullptr, 0, 0, asyncBoxShown);
            if (timer == 0) up->tell();
            MessageBoxW(nullptr, text.c_str(), caption.c_str(), flags);
            if (std::exchange(tBoxUp, nullptr) != nullptr) {
                KillTimer(nullptr, timer);
                up->tell();
            }
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread, no box: the caller is told nothing either way
    }
    const StopSource* run = currentRun();
    std::optional<OnStop> wake;
    if (run != nullptr) {
        wake.emplace(*run, [up] {
            { std::lock_guard<std::mutex> lock(up->mutex); }  // not between the waiter's check and its wait
            up->changed.notify_all();
        });
    }
    std::unique_lock<std::mutex> lock(up->mutex);
    up->changed.wait_for(lock, std::chrono::milliseconds(kWindowAnswerTimeoutMs),
                         [&] { return up->up || (run != nullptr && run->stopRequested()); });
}

}  // namespace fr
