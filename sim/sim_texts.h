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

// The fishing messages, one line at most ten characters wide; a longer one
// goes on in the next line, so a character's cell follows from its place.
extern const char kMsgWelcome[];         // 欢迎来到钓鱼台
extern const char kMsgSeems[];           // 好象有鱼游过来了
extern const char kMsgFishRod[];         // 鱼竿轻轻一抖
extern const char kMsgFishRodMove[];     // 鱼竿猛地一动 (动 sixth)
extern const char kMsgFishRodBend[];     // 鱼竿弯成弓形 (弯 third)
extern const char kMsgFishBelowFifth[];  // 鱼儿游到下面 (下 fifth)
extern const char kMsgFishFloat[];       // 鱼漂沉浮不定
extern const char kMsgFishLineBend[];    // 鱼线弯得厉害 (弯 third)
extern const char kMsgFishLeSixth[];     // 鱼儿咬住钩了 (了 sixth)
extern const char kMsgWaterSurface[];    // 水面起了波纹
extern const char kMsgShenMe[];          // 什么东西碰了一下
extern const char kMsgFloatDown[];       // 浮漂一点一点地沉到水|下去了
extern const char kMsgSinkDown[];        // 浮标慢慢沉入水中很深|下去了
extern const char kMsgHookLe[];          // 鱼钩被大鱼死死地咬住|了
extern const char kMsgStillWater[];      // 水波不兴，四下里一片|静悄悄的
extern const char kMsgFishUnder[];       // 鱼儿在水草丛中游来游|下潜到深处
extern const char kMsgOdd[];             // 奇异的光芒闪过水面
extern const char kMsgSplash[];          // 水花溅起老高 (溅 third)
extern const char kMsgCaught[];          // 钓起一条大鱼, with the result dialog
extern const char kMsgFind[];            // 发现一只宝箱, with the find's dialog
extern const char kMsgGift[];            // 得到一包鱼饵, with the gift's notice
extern const char kMsgEscaped[];         // 鱼儿溜走了, after the dot
extern const char kMsgRegroup[];         // 鱼竿收起来集合, in red
extern const char kMsgMateLanded[];      // 收线拉起一条大鱼, a helped mate's catch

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
