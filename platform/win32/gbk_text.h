// Texts are GBK bytes inside the program; at the Win32 boundary they cross
// through the wide API with an explicit code page 936 conversion, so the
// program is right whatever the system's ANSI code page is.
#pragma once

#include <string>
#include <string_view>

namespace fr::win32 {

std::wstring widenGbk(std::string_view gbk);
std::string narrowToGbk(std::wstring_view wide);

}  // namespace fr::win32
