// The font of the shell's windows: 宋体 at 12 pixels, as the windows were laid out.
#pragma once

#include "platform/win32/scoped_win.h"

namespace fr::win32 {

inline HFONT createUiFont() {
    return CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"\u5b8b\u4f53");
}

}  // namespace fr::win32
