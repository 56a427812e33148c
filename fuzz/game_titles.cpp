// Window titles come from any program on the desktop: splitting them and
// taking the character name must hold for every title.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/game_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string separator = in.ConsumeRandomLengthString(4);
    const std::string text = in.ConsumeRemainingBytesAsString();

    // The parts with the separator between them give the text back, but for a
    // separator that ended it.
    const auto parts = fr::splitGbk(text, separator);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    if (joined != text && joined + separator != text) std::abort();
    if (text.empty() != parts.empty()) std::abort();

    const std::string name = fr::roleNameFromTitleText(text);
    if (name.size() > text.size() || (!name.empty() && text.find(name) == std::string::npos)) std::abort();
    fr::roleNameFromTitleText(separator + text);
    return 0;
}
