#!/usr/bin/env python3
"""Writes the pictures and pixel strips that the game's drawing decides and
that recognition searches for: the fishing panel icon and the two map-name
signatures of every MapId. The program embeds them and the simulator draws
them, so both always agree. Run once; the outputs are committed.

  tools/make_recognition_resources.py [resources-dir]
"""
import random
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bmp24 import bmp24  # noqa: E402

out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")


# --- Fishing panel icon: 8 x 10, a gold float with a red cap on a deep blue
# plate. Colours chosen far from the panel's and the scene's own tones, and no
# two neighbouring rows alike, so no part of the screen resembles it.
P = {
    ".": (96, 40, 16),    # plate, deep blue
    "o": (24, 168, 232),  # gold body
    "r": (16, 24, 200),   # red cap
    "w": (236, 244, 244), # highlight
    "k": (8, 8, 8),       # line
}
icon = [
    ".r.kk.r.",
    "rrrkkrrr",
    ".rwrrrr.",
    "..oooo..",
    ".owoooo.",
    ".oooooo.",
    "..oooo..",
    "...kk...",
    "..k..k..",
    ".k....k.",
]
icon_bmp = bmp24(8, 10, [[P[c] for c in row] for row in icon])
assert len(icon_bmp) == 294
(out / "fishing_panel_icon.bmp").write_bytes(icon_bmp)

# --- Map-name signatures: the 43-pixel strip at (36, 19)-(78, 19) of each map,
# two alternatives each (the game draws the name on two grounds). The lit
# pixels spell a different pattern per map, so strips of different maps differ
# by far more than the search's tolerance of 2.
MAP_IDS = list(range(1, 20)) + [100]
GROUNDS = [(40, 56, 72), (64, 48, 32)]  # the two grounds the name shows on
INK = [(216, 236, 240), (176, 228, 248)]
sigs = []
for map_id in MAP_IDS:
    rng = random.Random(9000 + map_id)
    lit = [rng.random() < 0.4 for _ in range(43)]
    lit[0] = lit[42] = False
    for alt in range(2):
        run = bytearray()
        for i, on in enumerate(lit):
            b, g, r = INK[alt] if on else GROUNDS[alt]
            # A little shading along the strip, as the name's ground has.
            shade = (i * 3) % 13
            run += bytes(((b + shade) & 255, (g + shade) & 255, (r + shade) & 255))
        sigs.append(bytes(run))


def differs(a, b, tol=2):
    return any(abs(x - y) > tol for x, y in zip(a, b))


for i in range(len(sigs)):
    for j in range(i + 1, len(sigs)):
        assert differs(sigs[i], sigs[j]), (i, j)

packed = struct.pack("<i", len(sigs)) + b"".join(struct.pack("<i", len(s)) + s for s in sigs)
(out / "map_signatures.bin").write_bytes(packed)
