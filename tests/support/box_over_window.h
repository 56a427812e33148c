// Where a box about one game window came up: over that window, centred on it
// and within its rectangle as it stood then, so that it covers nothing of
// another game window (a box in the screen's middle lies over whichever
// window is tiled there, whose worker then cannot see its cursor under it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace fr::test {

inline std::string describe(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Box: a record of the fake desktop's (over, overRect, rect).
template <typename Box>
::testing::AssertionResult cameUpOver(const Box& box, WindowHandle window) {
    if (box.over != window) return ::testing::AssertionFailure() << "the box was not asked to come up over the window";
    const Rect& w = box.overRect;
    const Rect& b = box.rect;
    const bool within = b.left >= w.left && b.top >= w.top && b.right <= w.right && b.bottom <= w.bottom;
    const bool centred = std::abs((b.left + b.right) - (w.left + w.right)) <= 2 &&
                         std::abs((b.top + b.bottom) - (w.top + w.bottom)) <= 2;
    if (within && centred) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the box at " << describe(b) << " is not centred within its window at "
                                         << describe(w);
}

}  // namespace fr::test
