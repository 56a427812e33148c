// The automation's own texts, GBK bytes (compiled from automation_texts.cpp
// with the GBK execution character set).
#pragma once

namespace fr::automation_texts {

extern const char* const kNoticeCaption;  // "提示："
extern const char* const kInfoCaption;    // "信息："
// "无法识别角色【" + name + "】窗口的钓鱼位置，请检查钓鱼窗口是否被挡住了。"
extern const char* const kOwnColumnWarningBefore;
extern const char* const kOwnColumnWarningAfter;
// "队长已脱离队伍，【" + name + "】窗口已停止钓鱼。"
extern const char* const kLeaderLeftBefore;
extern const char* const kLeaderLeftAfter;

// The start's refusals and the worker's message for a window on no start map.
extern const char* const kWindowSizeRefused;  // "游戏窗口必须为经典版默认大小640*480，请调整好再启动。"
extern const char* const kWrongRoleBefore;  // "错误游戏角色【"; name; one of the endings below
extern const char* const kNoTeamAfter;  // "】\r\n请组好队伍后再启动，如果单开钓，请自己做队长后再启动。"
extern const char* const kNoStartMapAfter;  // "】\r\n钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）"
extern const char* const kCursorUnseenAfter;  // "】\r\n无法识别游戏鼠标，请让游戏窗口完整显示后再启动。"
extern const char* const kPromptsLeftAfter;  // "】\r\n游戏窗口中有提示未能关闭，请关闭后再启动。"
extern const char* const kLowerPanelLeftAfter;  // "】\r\n无法关闭游戏窗口下方的面板，请关闭后再启动。"
extern const char* const kNoLeaderChosen;  // "至少应该在[设置队长]那里设置1个队长，组好队伍再启动。"
extern const char* const kWorkerOnNoStartMap;  // "钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）"

}  // namespace fr::automation_texts
