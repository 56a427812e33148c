// Compiled with -fexec-charset=GBK; includes no standard header (see CMakeLists.txt).
#include "game/game_texts.h"

namespace fr::game_texts {

const char kGameWindowClass[] = "WSGAME";
const char kGameTitlePrefix[] = "梦幻西游ONLINE";
const char kChatWindowTitle[] = "梦幻西游 聊天窗口";
const char kTitleSeparator[] = " - ";

}  // namespace fr::game_texts
