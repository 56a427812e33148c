#!/usr/bin/env python3
"""Writes the fishing panel's strip, resources/fishing_panel_strip.bin: 104
pixels (312 bytes of blue, green, red) as the game draws them across the top
of its fishing panel, stored packed: the tag 0x033E0F0D and the unpacked
length 312 (both 32-bit little-endian), then a zlib stream. The program
unpacks and searches for it, the simulator draws it; run again only when the
drawing is meant to change."""
import os
import struct
import zlib

WIDTH = 104
TAG = 0x033E0F0D


def pixel(i):
    # A bluish frame bar with brass rivets every 13 pixels and a darker seam.
    blue = 120 + (i * 11) % 37
    green = 72 + (i * 5) % 21
    red = 40 + (i * 3) % 17
    if i % 13 == 6:
        blue, green, red = 64, 176, 216
    elif i % 13 == 7:
        blue, green, red = 32, 120, 168
    if 50 <= i < 54:
        blue, green, red = 24, 28, 36
    return blue, green, red


def main():
    raw = bytearray()
    for i in range(WIDTH):
        raw.extend(pixel(i))
    assert len(raw) == 312
    packed = struct.pack("<II", TAG, len(raw)) + zlib.compress(bytes(raw), 9)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "resources", "fishing_panel_strip.bin"), "wb") as f:
        f.write(packed)


if __name__ == "__main__":
    main()
