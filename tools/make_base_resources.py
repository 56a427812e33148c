#!/usr/bin/env python3
"""Writes the tray icon and the alarm sound into resources/ (run once; the
outputs are committed)."""
import math
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")

# 48 x 48, 32-bit icon: a teal disc with a white hook, on transparent ground.
size = 48
pixels = []
for y in range(size - 1, -1, -1):  # bottom-up
    for x in range(size):
        dx, dy = x - 23.5, y - 23.5
        r = math.hypot(dx, dy)
        if r > 22.5:
            pixels.append((0, 0, 0, 0))
            continue
        hook = (abs(x - 26) <= 1 and 10 <= y <= 32) or (abs(math.hypot(x - 21, y - 32) - 5) <= 1.2 and y >= 32)
        pixels.append((255, 255, 255, 255) if hook else (160, 128, 16, 255))
xor = b"".join(struct.pack("BBBB", *p) for p in pixels)
and_row = ((size + 31) // 32) * 4
and_mask = bytes(and_row * size)
header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
image = header + xor + and_mask
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image
(out / "tray.ico").write_bytes(ico)

# Alarm: 8 kHz, two channels, 8-bit; two seconds of a two-tone chime.
rate, seconds = 8000, 2
frames = bytearray()
for i in range(rate * seconds):
    t = i / rate
    f = 880 if (int(t * 4) % 2 == 0) else 660
    v = int(128 + 90 * math.sin(2 * math.pi * f * t))
    frames += bytes((v, v))
fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 2, 2, 8)
wav = b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(frames)) + b"WAVE"
wav += b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
(out / "alarm.wav").write_bytes(wav)
