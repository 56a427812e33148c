// What a team slot offers when its list drops down: every visible game window
// with a character name that no worker of this run drives and that no other
// slot has chosen, in the order the desktop lists its windows.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/process_state.h"

namespace fr {

struct SlotCandidate {
    std::string name;  // GBK character name
    WindowHandle window = 0;
    friend bool operator==(const SlotCandidate&, const SlotCandidate&) = default;
};

// chosen[i] is the window chosen in slot i + 1, 0 when none; slot is 1..20.
std::vector<SlotCandidate> teamSlotCandidates(Platform& p, const ProcessState& state, int slot,
                                              const std::array<WindowHandle, kRoleSlotCount>& chosen);

}  // namespace fr
