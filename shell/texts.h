// The program's own texts, as GBK bytes. Kept in one table (texts.cpp is the
// only file compiled to GBK) so no other file needs a non-ASCII literal.
#pragma once

namespace fr::texts {

extern const char kSettingsFileName[];  // 配置.ini

}  // namespace fr::texts
