// The texts of the shell's windows (main window, tray, exit confirmation,
// display check), as GBK bytes. ui_texts.cpp is compiled to GBK.
#pragma once

namespace fr::texts {

// Main window.
extern const char kTeamGroup[];             // 队伍
extern const char kLeaderLabel[];           // 队长
extern const char kMemberLabel[];           // 队员
extern const char kFishGroup[];             // 卖给突发NPC的鱼
extern const char kBuyerLabel[];            // 卖给NPC：
extern const char* const kBuyers[4];        // " 大嘴熊 ", ...
extern const char* const kFishCaptions[10];  // 泥鳅 ... " 毛蟹"
extern const char kStopOnTrouble[];         // 异常时终止并报警
extern const char kAlarmLabel[];            // 异常报警方式
extern const char* const kAlarmMethods[3];  // 双重报警, 音箱报警, 机箱报警
extern const char kInputLabel[];            // 模拟方式
extern const char* const kInputMethods[3];  // 随机模拟, 鼠标模拟, 键盘模拟
extern const char kFlashLabel[];            // 帮忙钓闪光鱼
extern const char* const kFlashHelp[2];     // 不帮忙, 空闲时帮忙
extern const char kFastReeling[];           // 超快拉竿方式
extern const char kHelpText[];              // two lines, CR LF between
extern const char kHotkeyButton[];          // 启动键设置

// Hotkey window.
extern const char kHotkeyWindowCaption[];  // 请设置热键
extern const char kStartKeyLabel[];        // 启动键：
extern const char kStopKeyLabel[];         // 终止键：
extern const char kApplyHotkeys[];         // 设置热键

// Tray and exit.
extern const char kEditionName[];  // Korvane
extern const char kTrayMenu[];     // 托盘菜单
extern const char kTrayOpen[];     // 打开程序
extern const char kTrayDownload[];  // 打开下载地址
extern const char kTrayExit[];     // 退出程序
extern const char kExitConfirmBefore[];  // 您确认要退出【
extern const char kExitConfirmAfter[];   // 】程序吗？

// Display check.
extern const char kDisplayCheckIntro[];  // 您好，检测到屏幕显示环境不符合。\r\n\r\n1、屏幕宽度
extern const char kDisplayHeight[];      // \r\n2、屏幕高度
extern const char kDisplayDepth[];       // \r\n3、颜色位数
extern const char kDisplayRefresh[];     // \r\n4、刷新频率
extern const char kDisplayOutro[];       // \r\n\r\n请单击确定立刻设置。
extern const char kMarkOk[];             // √
extern const char kMarkFailed[];         // ×
// The display could not be switched to 32-bit colour: every pixel test would
// fail silently, so the user is told.
extern const char kDisplayChangeFailed[];

}  // namespace fr::texts
