// The game's item bag: opening it and dragging it to its home place, so that
// its item rows lie at fixed client points; finding and using the bag item;
// and the leader's wait for its members' ready flags. The leader's
// preparation and the team's regroup build on these.
#pragma once

#include <cstdint>
#include <optional>

#include "automation/automation_state.h"
#include "game/bitmap_search.h"
#include "game/screen_reading.h"
#include "platform/platform.h"

namespace fr {

// Where the bag's title strip begins when the bag stands at its home place.
inline constexpr Point kBagHome{128, 16};

// Row k (1 to 5) of the bag at home: its top, searched in (27, top, 280, top + 49).
inline constexpr int kBagRows = 5;
inline constexpr int bagRowTop(int k) {
    return 199 + 51 * (k - 1);
}

// The bag's title strip, 73 pixels, and its item, 4 x 5 (embedded data).
PixelRun bagTitleStrip();
BmpTemplate bagItemPicture();

// The strip stands exactly at home / anywhere around home (used when closing).
bool isBagAtHome(Platform& p, DeviceContext dc);
bool isBagShown(Platform& p, DeviceContext dc);

// Opens the bag with Alt+E and drags it by its title until it stands at home;
// no limit (only the run's stop ends it). Nothing is sent when it is at home.
void openItemBagAtHome(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc);
// Closes the bag with Alt+E until it no longer shows; no limit.
void closeItemBag(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc);

// Searches the rows from the top for the item; a row without it costs 100 ms.
// Gives the item's top-left pixel.
std::optional<Point> findBagItem(Platform& p, DeviceContext dc, int tolerance);

// Steers the game cursor into the item's box: 15 pixels either way of the
// point 14 right of and 1 below the item's top-left pixel. True once the
// cursor stands there (a caller clicks only then).
bool steerOntoBagItem(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc, Point item);

// Whether the item found at `item` still shows: any of its three points.
bool bagItemShownPoints(Platform& p, DeviceContext dc, Point item);

// The looping alarm sound and one 555 Hz beep of 200 ms.
void soundTroubleAlarm(Platform& p);

// The leader's wait for its members' ready flags: 60,000 ms counted from the
// start of the whole wait; a member late after that is given up, or, when
// "选择框_异常" is ticked at that moment, the alarm sounds and the wait stops.
enum class TeamWait { Continue, Stop };
inline constexpr std::uint32_t kTeamWaitLimitMs = 60000;
TeamWait waitForMembers(Platform& p, AutomationState& state, std::int32_t teamIndex);

}  // namespace fr
