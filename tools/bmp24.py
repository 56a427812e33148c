"""The one 24-bit BMP writer of the resource scripts."""
import struct


def bmp24(width, height, rows_top_down):
    """A 24-bit BMP file; rows_top_down holds (blue, green, red) tuples."""
    row_size = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(rows_top_down):
        raw = b"".join(bytes(px) for px in row)
        data += raw + bytes(row_size - len(raw))
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)
