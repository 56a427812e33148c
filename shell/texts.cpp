// Compiled with -fexec-charset=GBK; includes no standard header (see CMakeLists.txt).
#include "shell/texts.h"

namespace fr::texts {

const char kSettingsFileName[] = "配置.ini";

}  // namespace fr::texts
