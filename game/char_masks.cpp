/*
 * Draws the text onto the panel at its measured size, takes a snapshot and turns the snapshot's
 * padded, bottom-up blue-green-red rows into one byte per pixel: 1 for the exact ink colour, 0
 * otherwise.
 */
#include "game/char_masks.h"

namespace fr {

std::vector<std::uint8_t> renderCharMask(DrawPanel& panel, std::string_view text, const PanelFont& font,
                                         bool applyFont) {
    if (applyFont) panel.setFont(font);
    const Size extent = panel.measureText(text);
    panel.resize(extent);
    panel.clear();
    panel.drawText(0, 0, text);
    const PanelSnapshot shot = panel.snapshot();

    const ColorRef ink = panel.textColour();
    // The colour value keeps red in its low byte and blue in bits 16 to 23, so the shifts take the
    // channels in the reverse of the snapshot's blue, green, red order.
    const auto inkBlue = static_cast<std::uint8_t>(ink >> 16);
    const auto inkGreen = static_cast<std::uint8_t>(ink >> 8);
    const auto inkRed = static_cast<std::uint8_t>(ink);

    const int w = extent.width;
    const int h = extent.height;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w > 0 ? w : 0) * static_cast<std::size_t>(h > 0 ? h : 0),
                                   0);
    // A snapshot of another size, or one too short (next check), gives the all-zero mask instead
    // of being read out of range.
    if (mask.empty() || shot.width != w || shot.height != h) return mask;
    // Snapshot rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded to 16.
    const std::size_t rowSize = static_cast<std::size_t>((w * 3 + 3) / 4 * 4);
    if (shot.bgr.size() < rowSize * static_cast<std::size_t>(h)) return mask;
    std::size_t k = 0;
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* px = shot.bgr.data() + static_cast<std::size_t>(row) * rowSize;
        for (int x = 0; x < w; ++x, px += 3, ++k) {
            // Only the exact ink colour: a smoothed edge pixel is not ink.
            if (px[0] == inkBlue && px[1] == inkGreen && px[2] == inkRed) mask[k] = 1;
        }
    }
    return mask;
}

}  // namespace fr
