// Section "程序" of a settings file as another program may have left it, and
// any key and modifier codes the file can hold: loading, naming and the
// key-down rules must hold for all of them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fake/memory_byte_file.h"
#include "shell/hotkeys.h"

namespace {

class BoxTexts : public fr::HotkeyWindowView {
public:
    void setBoxText(fr::HotkeyEntry entry, const std::string& text) override { texts[entry] = text; }
    void close() override {}
    std::string texts[2];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::int32_t key = in.ConsumeIntegral<std::int32_t>();
    const std::int32_t state = in.ConsumeIntegral<std::int32_t>();
    const std::string content = in.ConsumeRemainingBytesAsString();
    fr::MemoryByteFile file(content);

    fr::HotkeyTables tables;
    tables.keys = {fr::kDefaultStartKey, fr::kDefaultStopKey};
    BoxTexts boxes;
    fr::loadHotkeySettings(tables, file, &boxes);
    if (file.content() != content) std::abort();
    for (const fr::HotkeyEntry entry : {fr::kStartHotkey, fr::kStopHotkey}) {
        const std::int32_t modifier = tables.modifiers[entry];
        if (boxes.texts[entry] != fr::combinationText(modifier, tables.keys[entry])) std::abort();
        const bool known = modifier >= 0 && modifier <= 7;
        if ((fr::modifierFlags(modifier) >= 0) != known) std::abort();
        if (!known && !fr::modifierPrefix(modifier).empty()) std::abort();
    }

    fr::keyCodeToName(key);
    fr::combinationText(state, key);
    const std::string text = fr::onHotkeyEditKeyDown(tables, fr::kStartHotkey, key, state);
    if (!text.empty() && text.front() != ' ') std::abort();
    return 0;
}
