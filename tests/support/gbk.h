// Test helper: the GBK bytes of a UTF-8 text, so tests can write expected
// texts in their own language.
#pragma once

#include <string>
#include <string_view>

namespace fr::testing {

std::string gbk(std::string_view utf8);

}  // namespace fr::testing
