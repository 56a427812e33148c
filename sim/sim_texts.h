// The simulator's own texts, as GBK bytes: the default characters and server
// of gamesim.exe, which the end-to-end test expects to find.
#pragma once

namespace fr::sim_texts {

inline constexpr int kDefaultNameCount = 6;
extern const char* const kDefaultNames[kDefaultNameCount];  // 张三 李四 王五 赵六 孙七 周八
extern const char kDefaultServer[];                         // 一区
extern const char kGameFace[];                              // 宋体, the face of the game's small text

}  // namespace fr::sim_texts
