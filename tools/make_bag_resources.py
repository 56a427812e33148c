#!/usr/bin/env python3
"""Writes the item bag's look: resources/bag_title_strip.bin, 73 pixels (219
bytes of blue, green, red) of the bag window's title bar, and
resources/bag_item.bmp, the bag item as a 4 x 5 24-bit BMP whose top-left
pixel is (16, 84, 96). The program searches both and the simulator draws
them; run again only when the drawing is meant to change.

  tools/make_bag_resources.py [resources-dir]
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bmp24 import bmp24  # noqa: E402

out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")

STRIP_WIDTH = 73


def strip_pixel(i):
    # A blue-grey bar with a soft ripple; the title's strokes every fifth pixel
    # in its middle stand out in pale gold.
    blue = 112 + (i * 5) % 17
    green = 72 + (i * 3) % 13
    red = 48 + (i * 7) % 11
    if 18 <= i < 55 and (i - 18) % 5 in (1, 2):
        blue, green, red = 120, 208, 236
    return blue, green, red


# The item's corner: a dark olive rim ("r") around a bright bead ("b").
ITEM_COLOURS = {"r": (16, 84, 96), "b": (72, 200, 232), "s": (28, 120, 140)}
ITEM = ["rrrr",
        "rbsr",
        "rbbr",
        "rsbr",
        "rrrr"]

strip = bytearray()
for i in range(STRIP_WIDTH):
    strip.extend(strip_pixel(i))
assert len(strip) == 219
(out / "bag_title_strip.bin").write_bytes(bytes(strip))

rows = [[ITEM_COLOURS[c] for c in row] for row in ITEM]
assert rows[0][0] == (16, 84, 96)
(out / "bag_item.bmp").write_bytes(bmp24(4, 5, rows))
