// What the worker's run loop decides by itself, apart from the worker.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace fr {

// Whether more than interval ms lie between base and now. Tick counts wrap
// after 49.7 days, so their difference is taken modulo 2^32 and read as a
// signed 32-bit number: right whenever the two lie less than 24.8 days apart,
// also across the counter's sign change and its wrap; a base that lies ahead
// gives a negative difference.
bool tickPassed(std::uint32_t now, std::uint32_t base, std::uint32_t interval);

// The flashing fish at the portrait of team column 1 to 5.
bool flashingFishShown(Platform& p, DeviceContext dc, int column);

}  // namespace fr
