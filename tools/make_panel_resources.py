#!/usr/bin/env python3
"""Writes the selling panel's title strip, resources/panel_title_pattern.bin:
137 pixels (411 bytes of blue, green, red) as the game draws the strip at the
top of its selling panel: a dark wooden bar with lighter title glyph columns.
The program searches for it and the simulator draws it; run again only when
the drawing is meant to change."""
import os

WIDTH = 137


def pixel(i):
    # Wood grain: a slow ramp with a three-pixel ripple.
    blue = 24 + (i * 7) % 19
    green = 56 + (i * 3) % 23
    red = 96 + (i * 5) % 29
    # Glyph columns of the title (a stroke every few pixels in its middle).
    if 40 <= i < 97 and (i - 40) % 6 in (1, 2):
        blue, green, red = 200, 232, 240
    return blue, green, red


def main():
    out = bytearray()
    for i in range(WIDTH):
        out.extend(pixel(i))
    assert len(out) == 411
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "resources", "panel_title_pattern.bin"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
