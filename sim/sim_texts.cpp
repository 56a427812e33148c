// Compiled with -fexec-charset=GBK; includes no standard header (see CMakeLists.txt).
#include "sim/sim_texts.h"

namespace fr::sim_texts {

const char kGameWindowClass[] = "WSGAME";
// Under GBK each Chinese character here takes two bytes, while ASCII letters stay one byte each,
// and sizeof counts the bytes plus the terminator.
const char kGameTitlePrefix[] = "梦幻西游ONLINE";
const char kTitleSeparator[] = " - ";
const char kChatWindowTitle[] = "梦幻西游 聊天窗口";

const char kMessageFont[] = "宋体";

// Single characters of two bytes each; the recognition scenes join them into message lines.
const char kCharFish[] = "鱼";
const char kCharRod[] = "竿";
const char kCharMeet[] = "遇";
const char kCharStill[] = "静";
const char kCharWater[] = "水";
const char kCharBig[] = "大";

const char kMsgWelcome[] = "欢迎来到钓鱼台";
const char kMsgSeems[] = "好象有鱼游过来了";
const char kMsgFishRod[] = "鱼竿轻轻一抖";
const char kMsgFishRodMove[] = "鱼竿猛地一动";
const char kMsgFishRodBend[] = "鱼竿弯成弓形";
const char kMsgFishBelowFifth[] = "鱼儿游到下面";
const char kMsgFishFloat[] = "鱼漂沉浮不定";
const char kMsgFishLineBend[] = "鱼线弯得厉害";
const char kMsgFishLeSixth[] = "鱼儿咬住钩了";
const char kMsgWaterSurface[] = "水面起了波纹";
const char kMsgShenMe[] = "什么东西碰了一下";
const char kMsgFloatDown[] = "浮漂一点一点地沉到水下去了";
const char kMsgSinkDown[] = "浮标慢慢沉入水中很深下去了";
const char kMsgHookLe[] = "鱼钩被大鱼死死地咬住了";
const char kMsgStillWater[] = "水波不兴，四下里一片静悄悄的";
const char kMsgFishUnder[] = "鱼儿在水草丛中游来游下潜到深处";
const char kMsgOdd[] = "奇异的光芒闪过水面";
const char kMsgSplash[] = "水花溅起老高";
const char kMsgCaught[] = "钓起一条大鱼";
const char kMsgFind[] = "发现一只宝箱";
const char kMsgGift[] = "得到一包鱼饵";
const char kMsgEscaped[] = "鱼儿溜走了";
const char kMsgRegroup[] = "鱼竿收起来集合";
const char kMsgMateLanded[] = "收线拉起一条大鱼";

// Sized by the header's count: more initialisers would not compile, and fewer would leave null
// pointers at the end.
const char* const kVisitorLines[kVisitorCount] = {"遇到海边来客", "遇到大嘴熊", "遇到财主家丁", "遇到相府仆人",
                                                  "遇到宫延管事"};

const char* const kDefaultNames[kDefaultNameCount] = {"张三", "李四", "王五", "赵六", "孙七", "周八"};
const char kDefaultServer[] = "一区";
// Byte lengths under GBK: 2 for the letters, 4 for two characters, 6 for three, and 14 for four
// characters with six letters, as the header lists.
const char* const kPanelNames[kPanelNameCount] = {"ab", "张三", "王小五", "欧阳长风abcdef"};

}  // namespace fr::sim_texts
