// The fishing panel in its standard place and the worker's own column of the
// team's fishing view (the worker's locateOwnColumn).
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_shared.h"
#include "platform/platform.h"

namespace fr {

// The strip the fishing panel shows at (400, 183) in its standard place, 104
// pixels; empty when the embedded packed data does not unpack.
std::vector<std::uint8_t> fishingPanelStrip();

// width x height bytes, bottom row first, each row left to right: 1 where the
// pixel matches colour (a GetPixel value) within tolerance on every channel.
std::vector<std::uint8_t> captureColourMask(Platform& p, DeviceContext dc, int x, int y, int width, int height,
                                            ColorRef colour, int tolerance);

// Opens the fishing panel and drags it until its strip lies at (400, 183);
// no bound (a stop ends it).
void alignFishingPanel(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc, std::int32_t panelTop);

// The tick from which the hourly regroup is measured after a column was found
// at tick now: 60 s later, in the tick counter's own wrapping arithmetic.
std::uint32_t regroupBaseTick(std::uint32_t now);

}  // namespace fr
