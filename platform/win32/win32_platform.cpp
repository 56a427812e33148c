#include "platform/win32/win32_platform.h"

#include <cstring>

#include "platform/stop.h"
#include "platform/thread_random.h"
#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"

namespace fr {

namespace {
HDC toHdc(DeviceContext dc) { return reinterpret_cast<HDC>(dc); }
HWND toHwnd(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle fromHwnd(HWND w) { return reinterpret_cast<WindowHandle>(w); }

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

bool Win32Platform::dcOrigin(DeviceContext dc, Point& origin) {
    POINT p{};
    if (!clientOriginOf(WindowFromDC(toHdc(dc)), p) && !GetDCOrgEx(toHdc(dc), &p)) return false;
    origin = Point{static_cast<int>(p.x), static_cast<int>(p.y)};
    return true;
}

Size Win32Platform::displaySize() { return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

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

std::uint32_t Win32Platform::tickCount() { return GetTickCount(); }

void Win32Platform::sleep(int ms) {
    const StopSource* run = currentRun();
    if (run == nullptr) {
        Sleep(static_cast<DWORD>(ms < 0 ? 0 : ms));
        return;
    }
    if (!run->waitFor(std::chrono::milliseconds(ms < 0 ? 0 : ms))) throw RunStopped{};
}

int Win32Platform::randomBetween(int lo, int hi) { return threadRandomBetween(lo, hi, GetTickCount()); }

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
    ShowWindow(toHwnd(window), show ? SW_SHOWNORMAL : SW_HIDE);
}

void Win32Platform::setTopmost(WindowHandle window, bool topmost) {
    SetWindowPos(toHwnd(window), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool Win32Platform::isTopmost(WindowHandle window) {
    return (GetWindowLongPtrW(toHwnd(window), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool Win32Platform::windowRect(WindowHandle window, Rect& out) {
    RECT r{};
    if (!GetWindowRect(toHwnd(window), &r)) return false;
    out = Rect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
               static_cast<int>(r.bottom)};
    return true;
}

bool Win32Platform::clientRect(WindowHandle window, Rect& out) {
    RECT r{};
    if (!GetClientRect(toHwnd(window), &r)) return false;
    out = Rect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
               static_cast<int>(r.bottom)};
    return true;
}

void Win32Platform::moveWindow(WindowHandle window, const Rect& to) {
    MoveWindow(toHwnd(window), to.left, to.top, to.width(), to.height(), TRUE);
}

void Win32Platform::enableWindow(WindowHandle window, bool enable) { EnableWindow(toHwnd(window), enable); }

bool Win32Platform::isWindowEnabled(WindowHandle window) { return IsWindowEnabled(toHwnd(window)) != FALSE; }

bool Win32Platform::isIconic(WindowHandle window) { return IsIconic(toHwnd(window)) != FALSE; }

void Win32Platform::setForegroundWindow(WindowHandle window) { SetForegroundWindow(toHwnd(window)); }

WindowHandle Win32Platform::foregroundWindow() { return fromHwnd(GetForegroundWindow()); }

DeviceContext Win32Platform::getWindowDc(WindowHandle window) {
    return reinterpret_cast<DeviceContext>(GetDC(toHwnd(window)));
}

void Win32Platform::releaseWindowDc(WindowHandle window, DeviceContext dc) {
    if (dc != 0) ReleaseDC(toHwnd(window), toHdc(dc));
}

void Win32Platform::sendMouseMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                     std::uint32_t lParam) {
    SendMessageW(toHwnd(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

void Win32Platform::keyEvent(int virtualKey, bool up) {
    keybd_event(static_cast<BYTE>(virtualKey), 0, up ? KEYEVENTF_KEYUP : 0, 0);
}

// Sound and message boxes: not built yet.
void Win32Platform::playSoundLoop(std::span<const std::uint8_t>) {}
void Win32Platform::stopAllSound() {}
void Win32Platform::beep(int, int) {}
void Win32Platform::showMessageBox(const std::string&, const std::string&, std::uint32_t) {}
void Win32Platform::showMessageBoxAsync(const std::string&, const std::string&, std::uint32_t) {}

}  // namespace fr
