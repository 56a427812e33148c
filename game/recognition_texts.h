// The texts recognition draws and compares, as GBK bytes (recognition_texts.cpp
// is compiled to GBK and includes no standard header).
#pragma once

namespace fr::texts {

extern const char kFontSong[];  // 宋体, the face of the game's message text

// The reference characters of the message lines, in the order their masks are built.
inline constexpr int kMessageCharCount = 29;
extern const char* const kMessageChars[kMessageCharCount];

}  // namespace fr::texts
