#!/usr/bin/env python3
"""Writes the ten fish items as the selling panel shows them, one small 24-bit
BMP each (resources/fish_item_01.bmp .. fish_item_10.bmp, fish k = 1 to 10 in
the order of the main window's fish check boxes). The program searches them
and the simulator draws them, so both always agree. Run once; the outputs are
committed.

  tools/make_fish_resources.py [resources-dir]
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bmp24 import bmp24  # noqa: E402

out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")


# Each fish has a body and a fin colour of its own: the body's blue and the
# fin's green step by 22 from fish to fish, so no pixel of one fish lies within
# the search's tolerance of 3 of any pixel of another. Green stays low in the
# body and blue high in the fin, away from the panel's ground and the game's
# other items, which are never both.
def palette(k):
    step = 10 + 22 * (k - 1)
    return {
        "#": (step, 30, 220),        # body
        "o": (236, step, 36),        # fin and shell
    }


SHAPES = {
    1: ["o####o",
        "######",
        "o#oo#o"],
    2: ["##oo##oo##oo",
        "o##o##o##o##"],
    3: ["o##########o",
        "#o########o#",
        "##oooooooo##",
        "#o########o#",
        "o##########o"],
    4: ["o#######oo",
        "####o#####",
        "o#######oo"],
    5: ["##o####o##",
        "#o######o#",
        "#o######o#",
        "##o####o##"],
    6: ["#o#o#o",
        "######",
        "o#o#o#"],
    7: ["o#####o",
        "#o###o#",
        "##o#o##",
        "###o###"],
    8: ["###o###o###",
        "oo###o###oo"],
    9: ["###oooo###",
        "##o####o##",
        "##o####o##",
        "###oooo###"],
    10: ["o#o#o#o#o#",
         "##########",
         "#o#o#o#o#o"],
}

SIZES = {1: (6, 3), 2: (12, 2), 3: (12, 5), 4: (10, 3), 5: (10, 4),
         6: (6, 3), 7: (7, 4), 8: (11, 2), 9: (10, 4), 10: (10, 3)}

for k in range(1, 11):
    shape = SHAPES[k]
    width, height = SIZES[k]
    assert len(shape) == height and all(len(r) == width for r in shape), k
    p = palette(k)
    (out / f"fish_item_{k:02d}.bmp").write_bytes(bmp24(width, height, [[p[c] for c in row] for row in shape]))

# No colour of one fish within the tolerance of a colour of another.
for a in range(1, 11):
    for b in range(a + 1, 11):
        for ca in palette(a).values():
            for cb in palette(b).values():
                assert any(abs(x - y) > 3 for x, y in zip(ca, cb)), (a, b)
