// Compiled with -fexec-charset=GBK; includes no standard header (see CMakeLists.txt).
#include "shell/texts.h"

namespace fr::texts {

// Like every text here, this is stored as GBK bytes because of the compile option above, so its
// length in bytes differs from its count of characters.
const char kSettingsFileName[] = "配置.ini";

const char kSectionProgram[] = "程序";
const char kSectionFishing[] = "钓鱼";
const char kKeyStartModifier[] = "启动功能键";
const char kKeyStartKey[] = "启动键";
const char kKeyStopModifier[] = "终止功能键";
const char kKeyStopKey[] = "终止键";
const char kKeyFish[] = "鱼";
const char kKeyAlarm[] = "报警";
const char kKeyFlashFish[] = "闪光鱼";
const char kKeyNpc[] = "NPC";
const char kKeyInputMethod[] = "模拟";
const char kKeyFastReel[] = "超快拉竿";
const char kKeyStopOnTrouble[] = "异常";
// The two texts a boolean key takes in the settings file.
const char kTrue[] = "真";
const char kFalse[] = "假";

const char kDefaultCaption[] = "信息：";

const char kUpdateCaption[] = "新版本";
// updateOffer joins these texts directly with the version texts and notes between them, so each
// one that must start a new line carries its own CR LF.
const char kUpdateCurrentVersion[] = "当前版本：v";
const char kUpdateNewestVersion[] = "\r\n最新版本：v";
const char kUpdateNotes[] = "\r\n更新内容：\r\n";
const char kUpdateQuestion[] = "\r\n是否立刻下载最新版本？";

const char kHotkeyNone[] = "无";
const char kStartHotkeyFailed[] = "注册启动热键失败，请重新换个热键注册，否则无法启动。";
const char kStopHotkeyFailed[] = "注册终止热键失败，请重新换个热键注册，否则无法终止。";
const char kHotkeysApplied[] = "设置已生效";

}  // namespace fr::texts
