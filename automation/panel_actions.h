// The fishing panel's controls as the worker drives them: its belief of each
// control's state, the click threads that steer the game cursor onto a button
// while the worker keeps reading its message lines, the cast, the read-back of
// the controls, the result dialog and the worker's own spot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "automation/automation_state.h"
#include "game/screen_reading.h"
#include "platform/platform.h"

namespace fr {

// The buttons a click thread steers to, by action 1 to 5.
enum PanelAction : std::int32_t {
    kToggleAButton = 1,
    kToggleBButton = 2,
    kSelectorLeft = 3,
    kSelectorMiddle = 4,
    kSelectorRight = 5,
};

struct ButtonBox {
    int x;
    int y;
    int halfWidth;
    int halfHeight;
};

// The box of an action's button; the toggles' y depends on the panel's top.
ButtonBox panelButtonBox(std::int32_t action, std::int32_t panelTop);

// The request handed to a click thread: int32 n (the block's size), then the
// packed byte sets of workerIndex, action and panelTop (each 4 bytes).
std::vector<std::uint8_t> buildActionThreadBlock(std::int32_t workerIndex, std::int32_t action, std::int32_t panelTop);

struct ActionRequest {
    std::int32_t workerIndex;
    std::int32_t action;
    std::int32_t panelTop;
};
// Nothing when the block does not hold exactly three elements.
std::optional<ActionRequest> readActionThreadBlock(const std::vector<std::uint8_t>& block);

// The worker's own spot in the team's fishing view shows idle: two alternative
// three-point signatures per column; y is viewTop + dy.
struct IdlePoint {
    int x;
    int dy;
    int blue;
    int green;
    int red;
};
using IdleSignature = std::array<IdlePoint, 3>;
// The two signatures of a column, or nothing for an x that is no column's.
std::optional<std::array<IdleSignature, 2>> ownSpotIdleSignatures(std::int32_t columnX);

// What a queued action does once its turn has come.
enum class QueuedAction { Hover, Press, ClickOnly };

// The body of a click thread: waits for its ticket's turn, claims the
// window's cursor, steers (unless ClickOnly), clicks (unless Hover), and
// counts the action when its round is still the window's. A block that does
// not unpack into three elements is dropped: nothing steered or counted, but
// its turn is passed on so later actions of the window are not held up.
void runQueuedAction(Platform& p, AutomationState& state, std::int32_t workerIndex, QueuedAction what,
                     std::vector<std::uint8_t> block, std::uint32_t ticket, std::int32_t round);

}  // namespace fr
