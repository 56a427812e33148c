#include "automation/automation_texts.h"

namespace fr::automation_texts {

const char* const kNoticeCaption = "提示：";
const char* const kInfoCaption = "信息：";
const char* const kOwnColumnWarningBefore = "无法识别角色【";
const char* const kOwnColumnWarningAfter = "】窗口的钓鱼位置，请检查钓鱼窗口是否被挡住了。";

const char* const kLeaderLeftBefore = "队长已脱离队伍，【";
const char* const kLeaderLeftAfter = "】窗口已停止钓鱼。";

}  // namespace fr::automation_texts
