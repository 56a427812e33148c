// A real top-level window that paints a given pixel buffer, for testing the
// Win32 platform against the same pixels that the fake desktop holds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/scoped_win.h"

namespace fr::testing {

class PaintedWindow {
public:
    // A borderless, topmost window whose client area is at screen (x, y).
    PaintedWindow(int x, int y, int width, int height, std::vector<ColorRef> pixels);
    ~PaintedWindow();
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    HWND handle() const { return window_; }
    // Dispatches pending messages so the window is painted.
    static void pump();

private:
    HWND window_ = nullptr;
    std::vector<ColorRef> pixels_;
    int width_;
    int height_;

    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM) noexcept;
};

}  // namespace fr::testing
