// The simulator's own texts, as GBK bytes: what the game client shows in its
// window titles and message lines, and the default characters and server of
// gamesim.exe, which the end-to-end test expects to find.
#pragma once

namespace fr::sim_texts {

extern const char kGameWindowClass[];  // WSGAME
extern const char kGameTitlePrefix[];  // 梦幻西游ONLINE
extern const char kTitleSeparator[];   // " - ", between prefix, server and name
extern const char kChatWindowTitle[];  // 梦幻西游 聊天窗口

// The face of the game's message text.
extern const char kMessageFont[];  // 宋体

// Characters the game writes into the message lines.
extern const char kCharFish[];   // 鱼
extern const char kCharRod[];    // 竿
extern const char kCharMeet[];   // 遇
extern const char kCharStill[];  // 静
extern const char kCharWater[];  // 水
extern const char kCharBig[];    // 大

// The message lines that announce the game's sudden visitors, in the order of
// sim::Visitor: 遇到海边来客 遇到大嘴熊 遇到财主家丁 遇到相府仆人 遇到宫延管事
inline constexpr int kVisitorCount = 5;
extern const char* const kVisitorLines[kVisitorCount];

inline constexpr int kDefaultNameCount = 6;
extern const char* const kDefaultNames[kDefaultNameCount];  // 张三 李四 王五 赵六 孙七 周八
extern const char kDefaultServer[];                         // 一区
// The "panel" scenario's team: names of 2, 4, 6 and 14 bytes.
inline constexpr int kPanelNameCount = 4;
extern const char* const kPanelNames[kPanelNameCount];  // ab 张三 王小五 欧阳长风abcdef

}  // namespace fr::sim_texts
