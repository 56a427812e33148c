/*
 * Implements the drawing panel on Win32. Impl holds a memory DC, a 24-bit bottom-up DIB section
 * selected into it and a font selected into it, and restores the DC's original bitmap and font
 * before deleting its own. The constructor sets black text on a transparent background, selects a
 * font, makes a 24×24 bitmap and clears it. resize swaps the DIB. clear, drawText and snapshot do
 * nothing while there is no DIB (a size of zero or a failed creation). Text arrives as GBK and is
 * widened before each wide GDI call.
 */
#include "platform/win32/win32_draw_panel.h"

#include <cstring>

#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"

namespace fr {

namespace {
constexpr COLORREF kBackground = RGB(255, 255, 255);
const char kSongFace[] = "\xCB\xCE\xCC\xE5";  // 宋体
}  // namespace

struct Win32DrawPanel::Impl {
    // A DC compatible with the screen, since it is made from a null DC.
    win32::ScopedCompatibleDC dc{nullptr};
    HBITMAP bitmap = nullptr;
    // The bitmap the DC held before ours. It is kept only while our bitmap is selected, so it can
    // be put back before ours is deleted.
    HGDIOBJ originalBitmap = nullptr;
    void* bits = nullptr;
    HFONT font = nullptr;
    HGDIOBJ originalFont = nullptr;
    Size size{0, 0};

    // Each object is deselected before it is deleted, because GDI does not delete an object still
    // selected into a DC.
    ~Impl() {
        if (originalBitmap != nullptr) SelectObject(dc.get(), originalBitmap);
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (originalFont != nullptr) SelectObject(dc.get(), originalFont);
        if (font != nullptr) DeleteObject(font);
    }

    // Rows are padded to 4 bytes: a width of 10 gives 30 bytes, rounded to 32; a width of 24 gives
    // 72.
    static std::size_t rowSize(int width) { return static_cast<std::size_t>((width * 3 + 3) / 4 * 4); }

    void replaceBitmap(Size s) {
        if (originalBitmap != nullptr) {
            SelectObject(dc.get(), originalBitmap);
            originalBitmap = nullptr;
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
        bitmap = nullptr;
        bits = nullptr;
        // The requested size is kept even when no bitmap is made, so size() reports it while bits
        // stays null.
        size = s;
        if (s.width <= 0 || s.height <= 0) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = s.width;
        info.bmiHeader.biHeight = s.height;  // positive: rows bottom-up, as the snapshot gives them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // bits points at the section's own memory, which snapshot copies.
        bitmap = CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) {
            bits = nullptr;
            return;
        }
        originalBitmap = SelectObject(dc.get(), bitmap);
    }
};

Win32DrawPanel::Win32DrawPanel() : impl_(std::make_unique<Impl>()) {
    SetTextColor(impl_->dc.get(), RGB(0, 0, 0));
    SetBkMode(impl_->dc.get(), TRANSPARENT);
    setFont(PanelFont{kSongFace, 9});
    // The font and text settings belong to the DC, so they survive every bitmap swap.
    resize(Size{24, 24});
    clear();
}

Win32DrawPanel::~Win32DrawPanel() = default;

void Win32DrawPanel::setFont(const PanelFont& font) {
    const std::wstring face = win32::widenGbk(font.face);
    LOGFONTW lf{};
    // The game's text does not scale with the desktop: a fixed cell height
    // rather than one converted with the display's DPI.
    lf.lfHeight = -fontPixelHeight(font.points);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    // Without smoothing, each pixel of a glyph is either ink or background.
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // The face is cut to LF_FACESIZE - 1 characters; the zeroed LOGFONTW keeps it terminated.
    std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT created = CreateFontIndirectW(&lf);
    // When creation fails, the previous font stays selected.
    if (created == nullptr) return;
    HGDIOBJ previous = SelectObject(impl_->dc.get(), created);
    // Only the first selection returns the DC's original font. Later selections return our
    // previous font, which is deleted on the next line.
    if (impl_->originalFont == nullptr) impl_->originalFont = previous;
    if (impl_->font != nullptr) DeleteObject(impl_->font);
    impl_->font = created;
}

Size Win32DrawPanel::measureText(std::string_view gbk) {
    const std::wstring text = win32::widenGbk(gbk);
    SIZE extent{0, 0};
    if (!GetTextExtentPoint32W(impl_->dc.get(), text.c_str(), static_cast<int>(text.size()), &extent)) return {0, 0};
    return {extent.cx, extent.cy};
}

void Win32DrawPanel::resize(Size size) {
    impl_->replaceBitmap(size);
}

Size Win32DrawPanel::size() const {
    return impl_->size;
}

void Win32DrawPanel::clear() {
    if (impl_->bits == nullptr) return;
    RECT all{0, 0, impl_->size.width, impl_->size.height};
    // The brush is made and deleted on each call.
    HBRUSH brush = CreateSolidBrush(kBackground);
    if (brush == nullptr) return;
    FillRect(impl_->dc.get(), &all, brush);
    DeleteObject(brush);
}

void Win32DrawPanel::drawText(int x, int y, std::string_view gbk) {
    if (impl_->bits == nullptr) return;
    const std::wstring text = win32::widenGbk(gbk);
    // The transparent background mode leaves every pixel outside the glyph strokes as it was.
    TextOutW(impl_->dc.get(), x, y, text.c_str(), static_cast<int>(text.size()));
}

PanelSnapshot Win32DrawPanel::snapshot() {
    PanelSnapshot s;
    if (impl_->bits == nullptr) return s;
    GdiFlush();  // the DIB's memory is current only once GDI has finished drawing
    s.width = impl_->size.width;
    s.height = impl_->size.height;
    // For example, 10 × 5 pixels copies 32 × 5 = 160 bytes: bottom-up rows with their padding
    // included.
    const std::size_t bytes = Impl::rowSize(s.width) * static_cast<std::size_t>(s.height);
    s.bgr.resize(bytes);
    std::memcpy(s.bgr.data(), impl_->bits, bytes);
    return s;
}

}  // namespace fr
