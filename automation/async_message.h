// Message boxes that a worker shows without waiting: the text, the style flags
// and the caption travel as one block "text`flags`caption" to a thread of
// their own, which shows the box and ends when the user closes it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace fr {

inline constexpr std::uint32_t kMbSystemModal = 0x1000;
inline constexpr std::uint32_t kMbTaskModal = 0x2000;

// "text`flags`caption", the flags as decimal text.
std::string buildAsyncMessageBlock(const std::string& text, std::int32_t flags, const std::string& caption);

struct AsyncMessage {
    std::string text;
    std::uint32_t flags = 0;  // MB_TASKMODAL added unless MB_SYSTEMMODAL is there
    std::string caption;
};

// Splits a block as GBK text at the back-quote into at most three parts (a
// back-quote that is the second byte of a double-byte character never
// splits); missing parts are empty, what follows a third part is not used.
AsyncMessage readAsyncMessageBlock(const std::string& block);

// Shows the message on a box of its own thread and returns at once; the
// caption is "提示：" when none is given. A message about one game window
// names it as `over`, and its box comes up over that window.
void showMessageAsync(Platform& p, const std::string& text, std::int32_t flags, const std::string* caption = nullptr,
                      WindowHandle over = 0);

}  // namespace fr
