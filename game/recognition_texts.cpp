// Compiled with -fexec-charset=GBK; includes no standard header (see CMakeLists.txt).
#include "game/recognition_texts.h"

namespace fr::texts {

const char kFontSong[] = "宋体";

const char* const kMessageChars[kMessageCharCount] = {
    "了", "收", "溅", "得", "鱼", "竿", "钩", "漂", "遇", "水", "发", "现", "面", "静", "奇",
    "异", "好", "财", "大", "海", "相", "宫", "象", "什", "么", "下", "弯", "沉", "动",
};

}  // namespace fr::texts
