// The drawing panel on Win32: a memory DC with a 24-bit DIB section. It owns no
// window, so drawing never waits on the user-interface thread, and its pixels
// read back exactly as drawn. Text is black on a transparent background, drawn
// without smoothing so every glyph pixel is exactly ink or not.
#pragma once

#include <memory>

#include "platform/draw_panel.h"

namespace fr {

class Win32DrawPanel : public DrawPanel {
public:
    // 24 x 24, white, the face "宋体" at 9 points.
    Win32DrawPanel();
    ~Win32DrawPanel() override;
    Win32DrawPanel(const Win32DrawPanel&) = delete;
    Win32DrawPanel& operator=(const Win32DrawPanel&) = delete;

    void setFont(const PanelFont& font) override;
    Size measureText(std::string_view gbk) override;
    void resize(Size size) override;
    Size size() const override;
    void clear() override;
    void drawText(int x, int y, std::string_view gbk) override;
    PanelSnapshot snapshot() override;
    ColorRef textColour() const override { return 0; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fr
