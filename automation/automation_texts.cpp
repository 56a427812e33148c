/*
 * Defines the automation's message texts as GBK byte strings. Each Before and After pair is joined
 * around a role's window name, and the \r\n inside starts a new line in the message box.
 */
#include "automation/automation_texts.h"

namespace fr::automation_texts {

const char* const kNoticeCaption = "提示：";
const char* const kInfoCaption = "信息：";
const char* const kOwnColumnWarningBefore = "无法识别角色【";
const char* const kOwnColumnWarningAfter = "】窗口的钓鱼位置，请检查钓鱼窗口是否被挡住了。";

const char* const kLeaderLeftBefore = "队长已脱离队伍，【";
const char* const kLeaderLeftAfter = "】窗口已停止钓鱼。";

// kWindowSizeRefused, kNoLeaderChosen and kWorkerOnNoStartMap stand alone, with no name joined in.
const char* const kWindowSizeRefused = "游戏窗口必须为经典版默认大小640*480，请调整好再启动。";
const char* const kWrongRoleBefore = "错误游戏角色【";
const char* const kNoTeamAfter = "】\r\n请组好队伍后再启动，如果单开钓，请自己做队长后再启动。";
const char* const kNoStartMapAfter = "】\r\n钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）";
const char* const kCursorUnseenAfter = "】\r\n无法识别游戏鼠标，请让游戏窗口完整显示后再启动。";
const char* const kPromptsLeftAfter = "】\r\n游戏窗口中有提示未能关闭，请关闭后再启动。";
const char* const kLowerPanelLeftAfter = "】\r\n无法关闭游戏窗口下方的面板，请关闭后再启动。";
const char* const kNoLeaderChosen = "至少应该在[设置队长]那里设置1个队长，组好队伍再启动。";
const char* const kWorkerOnNoStartMap = "钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）";

}  // namespace fr::automation_texts
