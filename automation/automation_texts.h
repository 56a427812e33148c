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

}  // namespace fr::automation_texts
