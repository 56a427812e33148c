// A drawing panel without a font engine: every character has a fixed,
// deterministic glyph made from its code and the font, so native tests know
// exactly which pixels a text yields, and the simulator's text (drawn through
// a panel of the same kind) meets the program's masks pixel for pixel.
#pragma once

#include "platform/draw_panel.h"

namespace fr {

class FakeDrawPanel : public DrawPanel {
public:
    // Background white, text black, 24 x 24 as the panel is designed, font
    // "宋体" at 9 points until set otherwise.
    FakeDrawPanel();

    void setFont(const PanelFont& font) override;
    Size measureText(std::string_view gbk) override;
    void resize(Size size) override;
    Size size() const override { return size_; }
    void clear() override;
    void drawText(int x, int y, std::string_view gbk) override;
    PanelSnapshot snapshot() override;
    ColorRef textColour() const override { return 0; }

    const PanelFont& font() const { return font_; }
    int drawCount() const { return draws_; }

    // The colour of the panel's pixel (x, y), top-down.
    ColorRef pixel(int x, int y) const;

    static constexpr ColorRef kBackground = 0x00FFFFFF;

private:
    PanelFont font_;
    Size size_{24, 24};
    std::vector<ColorRef> pixels_;
    int draws_ = 0;
};

}  // namespace fr
