// Compiled with -fexec-charset=GBK; includes no standard header (see CMakeLists.txt).
#include "sim/sim_texts.h"

namespace fr::sim_texts {

const char kGameWindowClass[] = "WSGAME";
const char kGameTitlePrefix[] = "梦幻西游ONLINE";
const char kTitleSeparator[] = " - ";
const char kChatWindowTitle[] = "梦幻西游 聊天窗口";

const char kMessageFont[] = "宋体";

const char kCharFish[] = "鱼";
const char kCharRod[] = "竿";
const char kCharMeet[] = "遇";
const char kCharStill[] = "静";
const char kCharWater[] = "水";
const char kCharBig[] = "大";

const char* const kVisitorLines[kVisitorCount] = {"遇到海边来客", "遇到大嘴熊", "遇到财主家丁", "遇到相府仆人",
                                                  "遇到宫延管事"};

const char* const kDefaultNames[kDefaultNameCount] = {"张三", "李四", "王五", "赵六", "孙七", "周八"};
const char kDefaultServer[] = "一区";
const char* const kPanelNames[kPanelNameCount] = {"ab", "张三", "王小五", "欧阳长风abcdef"};

}  // namespace fr::sim_texts
