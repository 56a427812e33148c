/*
 * Builds the drop-down list for one team slot by walking the desktop's visible top-level windows.
 * It keeps those of the game's window class whose title yields a character name, and drops any
 * window that a worker of this run drives or that another slot has chosen. The slot's own current
 * choice stays in the list, so it can be kept.
 */
#include "shell/team_slots.h"

#include <algorithm>

#include "game/game_texts.h"
#include "game/game_windows.h"

namespace fr {

namespace {

bool drivenThisRun(const ProcessState& state, WindowHandle window) {
    const std::size_t n = state.gameWindowList.size();
    // gameWindowList is indexed here from 1 through its size, so the bound is inclusive.
    for (std::size_t i = 1; i <= n; ++i) {
        if (state.gameWindowList.at(i).load() == window) return true;
    }
    return false;
}

}  // namespace

std::vector<SlotCandidate> teamSlotCandidates(Platform& p, const ProcessState& state, int slot,
                                              const std::array<WindowHandle, kRoleSlotCount>& chosen) {
    std::vector<SlotCandidate> out;
    for (WindowHandle w : p.visibleTopLevelWindows()) {
        if (p.windowClassName(w) != game_texts::kGameWindowClass) continue;
        std::string name = roleNameFromTitle(p, w);
        if (name.empty() || drivenThisRun(state, w)) continue;
        bool takenElsewhere = false;
        for (int other = 1; other <= kRoleSlotCount; ++other) {
            if (other != slot && chosen[static_cast<std::size_t>(other - 1)] == w) takenElsewhere = true;
        }
        if (takenElsewhere) continue;
        out.push_back(SlotCandidate{std::move(name), w});
    }
    return out;
}

}  // namespace fr
