#!/usr/bin/env python3
"""Draws the control's toolbox bitmap (16 x 15, 24-bit): a page with a
folded corner and lines of text. Output file as the only argument."""
import struct
import sys

W, H = 16, 15
GREY, WHITE, INK, FACE = (128, 128, 128), (255, 255, 255), (0, 0, 128), (192, 192, 192)


def pixel(x, y):
    if x < 2 or x > 13 or y < 1 or y > 13:
        return FACE
    if x == 2 or x == 13 or y == 1 or y == 13 or (x >= 10 and y <= 4 and x - 10 >= y - 1):
        return GREY
    if y in (5, 7, 9, 11) and 4 <= x <= 11:
        return INK
    return WHITE


stride = (W * 3 + 3) & ~3
rows = bytearray()
for y in range(H - 1, -1, -1):
    row = bytearray()
    for x in range(W):
        r, g, b = pixel(x, y)
        row += bytes((b, g, r))
    rows += row + b"\0" * (stride - len(row))
header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 3780, 3780, 0, 0)
data = b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 54) + header + bytes(rows)
with open(sys.argv[1], "wb") as f:
    f.write(data)
