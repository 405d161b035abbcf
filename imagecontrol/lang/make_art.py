#!/usr/bin/env python3
"""Draws the art of the image control's language libraries: the toolbar
strips (normal, hot, disabled), the dialog bitmaps, the tool cursor and the
embedded sample image (through cjpeg). Output folder as the only argument."""
import os
import struct
import subprocess
import sys

# Buttons of the three toolbar sets (0 is a separator); the .rc lists the
# same identifiers.
SETS = {
    131: [40250, 40251, 40252, 40253, 40254, 40255, 40256, 0, 40273, 40274, 40270, 0, 40009, 40012],
    132: [40250, 40262, 40263, 40264, 40265, 0, 40300, 40304, 40340],
    133: [40250, 40257, 40258, 0, 40001, 40003, 40004, 40006, 40007, 40008],
}
STRIPS = {131: (131, 130, 137), 132: (132, 134, 136), 133: (133, 135, 138)}
W, H = 16, 15


def bmp(width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 3780, 3780, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 54) + header + bytes(rows)


def strip(ids, tone):
    buttons = [i for i in ids if i]

    def pixel(x, y):
        n = x // W
        cx, cy = x % W, y
        edge = cx in (1, W - 2) or cy in (1, H - 2)
        hue = (buttons[n] * 37) % 200
        if tone == "disabled":
            v = 160 if edge else 200
            return v, v, v
        base = (hue, 255 - hue, (hue * 3) % 255)
        if tone == "hot":
            base = tuple(min(255, c + 40) for c in base)
        return (0, 0, 0) if edge else base
    return bmp(W * len(buttons), H, pixel)


def cursor():
    size = 32
    xor_rows, and_rows = bytearray(), bytearray()
    for y in range(size - 1, -1, -1):
        xr, ar = 0, 0
        for x in range(size):
            on = (x == 15 and 4 <= y <= 27) or (y == 15 and 4 <= x <= 27)
            xr = (xr << 1) | (1 if on else 0)
            ar = (ar << 1) | (0 if on else 1)
        xor_rows += struct.pack(">I", xr)
        and_rows += struct.pack(">I", ar)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 0, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = header + palette + xor_rows + and_rows
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 15, 15, len(image), 22)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for tb, ids in SETS.items():
        for tone, number in zip(("normal", "hot", "disabled"), STRIPS[tb]):
            with open(os.path.join(out, "tb%d.bmp" % number), "wb") as f:
                f.write(strip(ids, tone))
    for number in range(31054, 31058):
        with open(os.path.join(out, "dlg%d.bmp" % number), "wb") as f:
            f.write(bmp(16, 16, lambda x, y, n=number: ((n * 13) % 256, x * 16, y * 16)))
    with open(os.path.join(out, "tool.cur"), "wb") as f:
        f.write(cursor())
    # The hidden image: a JPEG, stored with its first byte changed.
    w, h = 64, 48
    ppm = b"P6 %d %d 255\n" % (w, h) + bytes(
        c for y in range(h) for x in range(w) for c in (x * 4, y * 5, 128))
    jpeg = subprocess.run(["cjpeg", "-quality", "90"], input=ppm, stdout=subprocess.PIPE,
                          check=True).stdout
    with open(os.path.join(out, "sample.jpx"), "wb") as f:
        f.write(b"\0" + jpeg[1:])


main()
