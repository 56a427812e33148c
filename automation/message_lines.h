// Recognition of the game's fishing messages by the first characters of their
// lines: 12 x 11 pixel cells of a window's message area turned into ink masks
// and compared byte for byte with masks the program renders at start.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
#include "platform/platform.h"

namespace fr {

// 132 bytes, one per pixel of a 12 x 11 cell, bottom row first, each row left
// to right; 1 where the pixel is ink. A reference mask may come out shorter
// when the font draws smaller; such a mask equals no cell.
using CellMask = std::vector<std::uint8_t>;
inline constexpr int kCellWidth = 12;
inline constexpr int kCellHeight = 11;
inline constexpr std::size_t kCellMaskSize = kCellWidth * kCellHeight;

// The reference characters, in the order their masks are built (the table of
// recognition_texts.h); named by meaning.
enum class MessageChar : int {
    Le,       // 了
    Shou,     // 收
    Splash,   // 溅
    De,       // 得
    Fish,     // 鱼
    Rod,      // 竿
    Hook,     // 钩
    Float,    // 漂
    Meet,     // 遇
    Water,    // 水
    Fa,       // 发
    Xian,     // 现
    Surface,  // 面
    Still,    // 静
    Odd,      // 奇
    Strange,  // 异
    Good,     // 好
    Wealth,   // 财
    Big,      // 大
    Sea,      // 海
    Xiang,    // 相
    Palace,   // 宫
    Image,    // 象
    Shen,     // 什
    Me,       // 么
    Below,    // 下
    Bend,     // 弯
    Sink,     // 沉
    Move,     // 动
};
inline constexpr int kMessageCharCount = 29;

// Built once when the main window is created, before any worker exists, and
// only read afterwards (by every worker, without a lock).
struct MessageMasks {
    CellMask blank;
    std::array<CellMask, kMessageCharCount> chars;
    CellMask dot;

    const CellMask& of(MessageChar c) const { return chars[static_cast<std::size_t>(c)]; }
};

// Two masks are equal only when both are 132 bytes and every byte is equal.
bool cellMasksEqual(const CellMask& a, const CellMask& b);

// Renders the reference masks on the panel in the face 宋体 at 9 points. Takes
// no lock: it runs before any worker exists.
MessageMasks buildMessageMasks(DrawPanel& panel);

// Ink as the game writes its messages: the pixel value, taken as a signed
// number, below 255 (blue 0, green 0, red 0 to 254); an unreadable pixel too.
inline bool isInkPixel(ColorRef c) {
    return static_cast<std::int32_t>(c) < 255;
}

// Client position of the top-left pixel of cell (column, line) of the message
// area whose column starts at columnX; column from 1, line 1 to 4.
Point messageCellOrigin(int columnX, int viewTop, int column, int line);

// Reads the cell pixel by pixel from the window's DC.
CellMask readCellMask(Platform& p, DeviceContext dc, int columnX, int viewTop, int column, int line);

// A GlyphString: the 13 x 13 block at (x, y) as 169 "0"/"1" characters, rows
// from the top, "1" where the pixel matches the colour within 4 per channel.
std::string readGlyphBlock(Platform& p, DeviceContext dc, int x, int y, int blue, int green, int red);
inline constexpr int kGlyphBlockSize = 13;

}  // namespace fr
