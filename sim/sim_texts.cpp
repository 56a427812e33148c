// Compiled with -fexec-charset=GBK; includes no standard header (see CMakeLists.txt).
#include "sim/sim_texts.h"

namespace fr::sim_texts {

const char* const kDefaultNames[kDefaultNameCount] = {"张三", "李四", "王五", "赵六", "孙七", "周八"};
const char kDefaultServer[] = "一区";
const char kGameFace[] = "宋体";

}  // namespace fr::sim_texts
