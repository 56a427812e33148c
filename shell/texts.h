// The program's own texts, as GBK bytes. Kept in one table (texts.cpp is the
// only file compiled to GBK) so no other file needs a non-ASCII literal.
#pragma once

namespace fr::texts {

extern const char kSettingsFileName[];  // 配置.ini

// Settings file: sections, keys and the two boolean values.
extern const char kSectionProgram[];  // 程序
extern const char kSectionFishing[];  // 钓鱼
extern const char kKeyStartModifier[];
extern const char kKeyStartKey[];
extern const char kKeyStopModifier[];
extern const char kKeyStopKey[];
extern const char kKeyFish[];
extern const char kKeyAlarm[];
extern const char kKeyFlashFish[];
extern const char kKeyNpc[];
extern const char kKeyInputMethod[];
extern const char kKeyFastReel[];
extern const char kKeyStopOnTrouble[];
extern const char kTrue[];   // 真
extern const char kFalse[];  // 假

// Message boxes.
// The caption of message boxes whose caller gives none.
extern const char kDefaultCaption[];  // 信息：

// Update offer.
extern const char kUpdateCaption[];
extern const char kUpdateCurrentVersion[];
extern const char kUpdateNewestVersion[];
extern const char kUpdateNotes[];
extern const char kUpdateQuestion[];

// Hotkeys.
extern const char kHotkeyNone[];  // 无
extern const char kStartHotkeyFailed[];
extern const char kStopHotkeyFailed[];
extern const char kHotkeysApplied[];

}  // namespace fr::texts
