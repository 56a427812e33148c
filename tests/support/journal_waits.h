// Reading a routine's fixed waits from a simulated game's journal: each entry
// carries the fake time it came at, so a wait is the time from the entry that
// ends one step to the first entry of the next.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "sim/game_client.h"

namespace fr::test {

using EntryIs = bool (*)(const sim::JournalEntry&);

// A key event of the virtual key vk, down or up.
template <int vk, bool up>
bool isKey(const sim::JournalEntry& e) {
    return e.kind == sim::JournalEntry::Kind::Key && e.virtualKey == vk && e.up == up;
}

// The fake time from the nth entry that `follows` matches to the first entry
// after it that `step` matches; nothing when either is missing.
inline std::optional<std::uint32_t> timeBetween(const std::vector<sim::JournalEntry>& journal, EntryIs follows, int nth,
                                                EntryIs step) {
    auto it = journal.begin();
    for (int seen = 0; it != journal.end(); ++it)
        if (follows(*it) && ++seen == nth) break;
    if (it == journal.end()) return std::nullopt;
    const auto next = std::find_if(std::next(it), journal.end(), step);
    if (next == journal.end()) return std::nullopt;
    return next->time - it->time;
}

// One row of a routine's table of waits: in the journal of `scene`, the time
// from the nth entry that `followsIs` matches to the next that `stepIs` does.
template <typename Scene>
struct WaitRow {
    Scene scene;
    const char* step;
    EntryIs stepIs;
    const char* follows;
    EntryIs followsIs;
    int nth;  // which of the entries `follows` matches
    std::uint32_t ms;
};

}  // namespace fr::test
