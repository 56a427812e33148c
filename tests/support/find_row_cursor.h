// Where the game may show its cursor when a find (发现) is answered: its answer
// row is (146, 278) +- (70, 4), edges included. At a corner of the row the
// click goes where the cursor shows; one or two pixels past an edge it is
// steered into the row first, since a click beside the row misses the find.
#pragma once

#include "platform/platform.h"

namespace fr::test {

struct FindRowCursorCase {
    Point offset;  // where the game shows its cursor from the mouse point
    bool atOnce;   // clicked where the cursor first shows
};

inline constexpr FindRowCursorCase kFindRowCursorCases[] = {
    {{70, 4}, true},  {{-70, -4}, true}, {{70, -4}, true}, {{-70, 4}, true},  {{71, 0}, false},
    {{72, 6}, false}, {{0, 5}, false},   {{0, -5}, false}, {{-30, 6}, false}, {{-30, -6}, false},
};

}  // namespace fr::test
