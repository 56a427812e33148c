/*
 * Converts UTF-8 to GBK on Windows by widening it to UTF-16 first, with a counting call that sizes
 * the buffer, then narrowing with narrowToGbk.
 */
#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"
#include "tests/support/gbk.h"

namespace fr::testing {

std::string gbk(std::string_view utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return fr::win32::narrowToGbk(wide);
}

}  // namespace fr::testing
