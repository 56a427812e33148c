// The texts of the game client that the game interface looks for, as GBK bytes.
#pragma once

namespace fr::game_texts {

extern const char kGameWindowClass[];  // WSGAME
extern const char kGameTitlePrefix[];  // 梦幻西游ONLINE (14 bytes)
extern const char kChatWindowTitle[];  // 梦幻西游 聊天窗口
extern const char kTitleSeparator[];   // " - "

}  // namespace fr::game_texts
