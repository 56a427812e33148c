#include "platform/win32/win32_platform.h"

#include <cstring>

#include "platform/stop.h"
#include "platform/thread_random.h"
#include "platform/win32/scoped_win.h"

namespace fr {

namespace {
HDC toHdc(DeviceContext dc) { return reinterpret_cast<HDC>(dc); }
}  // namespace

ColorRef Win32Platform::getPixel(DeviceContext dc, int x, int y) {
    return static_cast<ColorRef>(GetPixel(toHdc(dc), x, y));
}

bool Win32Platform::dcOrigin(DeviceContext dc, Point& origin) {
    POINT p{};
    if (!GetDCOrgEx(toHdc(dc), &p)) return false;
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

}  // namespace fr
