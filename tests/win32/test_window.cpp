/*
 * Shows a fixed pixel buffer in a borderless, topmost tool window, so tests can read pixels back
 * from a real screen. The constructor registers the window class on the first construction only,
 * creates the window, shows it without activating it, and pumps messages so the first paint has
 * happened. The window procedure finds its object through GWLP_USERDATA and copies the buffer to
 * the screen on each paint. pump drains the thread's queue, so callers use it to let later paints
 * land before reading.
 */
#include "tests/win32/test_window.h"

namespace fr::testing {

namespace {
const wchar_t kClass[] = L"FennrakePaintedWindow";
}

PaintedWindow::PaintedWindow(int x, int y, int width, int height, std::vector<ColorRef> pixels)
    : pixels_(std::move(pixels)), width_(width), height_(height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PaintedWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        registered = true;
    }
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, L"painted", WS_POPUP, x, y, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
    // Until this line the user data is null, so messages sent during CreateWindowExW go to
    // DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
    pump();
}

PaintedWindow::~PaintedWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    pump();
}

// Five rounds of draining the queue, flushing GDI and sleeping 20 ms, about 100 ms in all, so
// paint messages that arrive late are served too.
void PaintedWindow::pump() {
    for (int round = 0; round < 5; ++round) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        GdiFlush();
        Sleep(20);
    }
}

LRESULT CALLBACK PaintedWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    auto* self = reinterpret_cast<PaintedWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_PAINT && self != nullptr) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = self->width_;
        // A negative height makes the DIB top-down, so row 0 of pixels_ is the window's top row.
        info.bmiHeader.biHeight = -self->height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // 32-bit DIB pixels are 0x00RRGGBB; ColorRef is 0x00BBGGRR.
        std::vector<std::uint32_t> bits(self->pixels_.size());
        for (std::size_t i = 0; i < bits.size(); ++i) {
            const ColorRef c = self->pixels_[i];
            // Swaps red and blue: ColorRef 0x00112233 becomes DIB pixel 0x00332211.
            bits[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
        SetDIBitsToDevice(dc, 0, 0, self->width_, self->height_, 0, 0, 0, self->height_, bits.data(), &info,
                          DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Returning 1 reports the background as erased, so it is never filled over the painted pixels.
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fr::testing
