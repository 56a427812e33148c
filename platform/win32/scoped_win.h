// Small move-only owners of Win32 handles, so every path releases them.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace fr::win32 {

// Takes the window's DC on construction and releases it against the same window. A failed GetDC
// leaves get() null and the destructor does nothing. Copying is deleted so the DC is released only
// once.
class ScopedGetDC {
public:
    explicit ScopedGetDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~ScopedGetDC() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A DC from CreateCompatibleDC is freed with DeleteDC, not ReleaseDC; a null from a failed
// creation is skipped.
class ScopedCompatibleDC {
public:
    explicit ScopedCompatibleDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
    ~ScopedCompatibleDC() {
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    ScopedCompatibleDC(const ScopedCompatibleDC&) = delete;
    ScopedCompatibleDC& operator=(const ScopedCompatibleDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// Owns the object it is given and deletes it on destruction. Declare it before any
// ScopedSelectObject of the same object, so the selection is undone first: a GDI object still
// selected into a DC is not deleted.
class ScopedGdiObject {
public:
    explicit ScopedGdiObject(HGDIOBJ object) : object_(object) {}
    ~ScopedGdiObject() {
        if (object_ != nullptr) DeleteObject(object_);
    }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
    HGDIOBJ get() const { return object_; }

private:
    HGDIOBJ object_;
};

class ScopedSelectObject {
public:
    // When SelectObject fails, previous_ is null and the destructor restores nothing.
    ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~ScopedSelectObject() {
        if (previous_ != nullptr) SelectObject(dc_, previous_);
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace fr::win32
