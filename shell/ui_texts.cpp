// Compiled with -fexec-charset=GBK; includes no standard header.
#include "shell/ui_texts.h"

namespace fr::texts {

const char kTeamGroup[] = "队伍";
const char kLeaderLabel[] = "队长";
const char kMemberLabel[] = "队员";
const char kFishGroup[] = "卖给突发NPC的鱼";
const char kBuyerLabel[] = "卖给NPC：";
// The spaces inside some entries are part of the bytes and are kept as written.
const char* const kBuyers[4] = {" 大嘴熊 ", "财主家丁", "相府仆人", "宫延管事"};
// The order matches the fish numbers 1 to 10 that fishNameGlyphs in the simulator maps to name
// glyphs.
const char* const kFishCaptions[10] = {"泥鳅", "河虾", "河蟹", "草鱼", "鲫鱼", "沙丁鱼", " 对虾", "小黄鱼", "大黄鱼", " 毛蟹"};
const char kStopOnTrouble[] = "异常时终止并报警";
const char kAlarmLabel[] = "异常报警方式";
// The sizes of these arrays must match their declarations in ui_texts.h.
const char* const kAlarmMethods[3] = {"双重报警", "音箱报警", "机箱报警"};
const char kInputLabel[] = "模拟方式";
const char* const kInputMethods[3] = {"随机模拟", "鼠标模拟", "键盘模拟"};
const char kFlashLabel[] = "帮忙钓闪光鱼";
const char* const kFlashHelp[2] = {"不帮忙", "空闲时帮忙"};
const char kFastReeling[] = "超快拉竿方式";
// Adjacent literals join into one text, and the CR LF inside splits it into two lines.
const char kHelpText[] =
    "1、先组好队伍，队伍设置要准确，钓鱼窗口不可以有半点遮挡；启动键：F11，终止键：End。\r\n"
    "2、卖鱼先离开队伍，在长安城启动，只卖道具框前3行。";
const char kHotkeyButton[] = "启动键设置";

const char kHotkeyWindowCaption[] = "请设置热键";
const char kStartKeyLabel[] = "启动键：";
const char kStopKeyLabel[] = "终止键：";
const char kApplyHotkeys[] = "设置热键";

const char kEditionName[] = "Korvane";
const char kTrayMenu[] = "托盘菜单";
const char kTrayOpen[] = "打开程序";
const char kTrayDownload[] = "打开下载地址";
const char kTrayExit[] = "退出程序";
// The two halves of the exit question, written around a text placed between them.
const char kExitConfirmBefore[] = "您确认要退出【";
const char kExitConfirmAfter[] = "】程序吗？";

// Each later display-check part begins with CR LF, so the parts can be joined one after another
// with values and marks in between.
const char kDisplayCheckIntro[] = "您好，检测到屏幕显示环境不符合。\r\n\r\n1、屏幕宽度 ";
const char kDisplayHeight[] = "\r\n2、屏幕高度 ";
const char kDisplayDepth[] = "\r\n3、颜色位数 ";
const char kDisplayRefresh[] = "\r\n4、刷新频率 ";
const char kDisplayOutro[] = "\r\n\r\n请单击确定立刻设置。";
const char kMarkOk[] = "√";
const char kMarkFailed[] = "×";
// Sent only when the colour depth cannot be set to 32 bits.
const char kDisplayChangeFailed[] = "无法把屏幕颜色位数设置为32位，请手动设置为32位颜色，否则无法识别游戏画面。";

}  // namespace fr::texts
