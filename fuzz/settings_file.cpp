// A settings file as another program may have left it: both sections are read,
// the main window's settings saved, and what was saved must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fake/memory_byte_file.h"
#include "shell/settings_file.h"
#include "shell/texts.h"

namespace {

// Settings the main window can hold, taken from the input's first bytes (the
// fish bytes are 1 or 2, as its boxes write them).
fr::FishingSettings settingsFrom(const std::uint8_t* data, std::size_t size) {
    auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
    fr::FishingSettings s;
    s.alarm = static_cast<std::int8_t>(at(0));
    s.flashFish = static_cast<std::int8_t>(at(1));
    s.npc = static_cast<std::int8_t>(at(2)) * 100000;
    s.inputMethod = at(3) & 1 ? -1 : at(3);
    s.stopOnTrouble = at(4) & 1;
    s.fastReel = at(4) & 2;
    for (std::size_t i = 0; i < s.fish.size(); ++i) s.fish[i] = (at(5 + i / 8) >> (i % 8)) & 1 ? 2 : 1;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    fr::MemoryByteFile file(original);

    fr::loadFishingSettings(file);
    fr::readIniBatch(
        file, fr::texts::kSectionProgram,
        {fr::texts::kKeyStartModifier, fr::texts::kKeyStartKey, fr::texts::kKeyStopModifier, fr::texts::kKeyStopKey});
    if (file.content() != original) std::abort();  // reading never changes the file

    const fr::FishingSettings saved = settingsFrom(data, size);
    if (!fr::saveFishingSettings(file, saved)) std::abort();
    const fr::FishingSettings loaded = fr::loadFishingSettings(file);
    if (loaded.alarm != saved.alarm || loaded.flashFish != saved.flashFish || loaded.npc != saved.npc ||
        loaded.inputMethod != saved.inputMethod || loaded.stopOnTrouble != saved.stopOnTrouble ||
        loaded.fastReel != saved.fastReel || loaded.fish != saved.fish || !loaded.fishStored) {
        std::abort();
    }

    // A second save of the same settings changes nothing.
    const std::string once = file.content();
    if (!fr::saveFishingSettings(file, saved) || file.content() != once) std::abort();
    return 0;
}
