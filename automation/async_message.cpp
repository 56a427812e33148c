/*
 * Packs a message box's text, flags and caption into one block separated by back-quotes and parses
 * it back, so showMessageAsync sends every box through the same parsing before handing it to the
 * platform's asynchronous box.
 */
#include "automation/async_message.h"

#include <charconv>
#include <vector>

#include "automation/automation_texts.h"

namespace fr {

namespace {

constexpr char kSeparator = '`';

bool isGbkLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

}  // namespace

std::string buildAsyncMessageBlock(const std::string& text, std::int32_t flags, const std::string& caption) {
    return text + kSeparator + std::to_string(flags) + kSeparator + caption;
}

AsyncMessage readAsyncMessageBlock(const std::string& block) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < block.size() && parts.size() < 3; ++i) {
        const auto c = static_cast<unsigned char>(block[i]);
        // A lead byte takes its trail byte along, even when that byte is a back-quote; a lead byte
        // that is the very last byte is kept alone.
        if (isGbkLeadByte(c) && i + 1 < block.size()) {
            part += block.substr(i, 2);
            ++i;
        } else if (block[i] == kSeparator) {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += block[i];
        }
    }
    // A part that ended the text without a separator; an empty one is dropped.
    if (parts.size() < 3 && !part.empty()) parts.push_back(std::move(part));
    parts.resize(3);
    AsyncMessage m;
    m.text = parts[0];
    std::int64_t flags = 0;
    // Flags that cannot be parsed leave 0. Flags of 64 become 64 | 0x2000 = 8256 below.
    std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), flags);
    m.flags = static_cast<std::uint32_t>(flags);
    if ((m.flags & kMbSystemModal) == 0) m.flags |= kMbTaskModal;
    m.caption = parts[2];
    return m;
}

void showMessageAsync(Platform& p, const std::string& text, std::int32_t flags, const std::string* caption,
                      WindowHandle over) {
    const std::string block =
        buildAsyncMessageBlock(text, flags, caption != nullptr ? *caption : automation_texts::kNoticeCaption);
    const AsyncMessage m = readAsyncMessageBlock(block);
    p.showMessageBoxAsync(m.text, m.caption, m.flags, over);
}

}  // namespace fr
