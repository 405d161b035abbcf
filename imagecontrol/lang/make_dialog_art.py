#!/usr/bin/env python3
"""Draws the pictures of the image control's dialogs (property pages, grey
colour dialog): pen widths, arrow heads, alignment, colour-button symbols,
the grey swatch and the brush page's sample photograph. Output folder as
the only argument. Backgrounds are white where the control recolours white
to the button face, light grey (192) where the loader maps it."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpart import bmp  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FACE = (192, 192, 192)


def pattern(rows, ink=BLACK, paper=FACE):
    """A picture from rows of text: '#' ink, anything else paper."""
    h, w = len(rows), max(len(r) for r in rows)
    return w, h, lambda x, y: ink if x < len(rows[y]) and rows[y][x] == "#" else paper


def pen_width(thickness):
    top = (12 - thickness) // 2
    return 32, 12, lambda x, y: BLACK if 3 <= x < 29 and top <= y < top + thickness else WHITE


def arrow(start, end):
    def pixel(x, y):
        if 6 <= x <= 25 and y == 6:
            return BLACK
        for on, tip, d in ((start, 3, 1), (end, 28, -1)):
            if on:
                dx = (x - tip) * d
                if 0 <= dx <= 5 and abs(y - 6) <= dx // 2 + (1 if dx else 0) - 1 + (dx > 0):
                    return BLACK
        return WHITE
    return 32, 12, pixel


def head_style(style):
    def pixel(x, y):
        if 3 <= x <= 20 and y == 6:
            return BLACK
        dx = 28 - x
        if 0 <= dx <= 8:
            edge = abs(abs(y - 6) - dx // 2) == 0
            inside = abs(y - 6) < dx // 2
            if style == "open" and edge:
                return BLACK
            if style == "triangle" and (edge or inside or dx == 8 and abs(y - 6) <= 4):
                return BLACK
            if style == "dart" and (edge or inside) and not (dx > 5 and abs(y - 6) < dx - 5):
                return BLACK
        return WHITE
    return 32, 12, pixel


def align(kind):
    lengths = (14, 9, 12, 7)

    def pixel(x, y):
        if y in (2, 5, 8, 11):
            n = lengths[(y - 2) // 3]
            left = {"left": 3, "centre": 10 - n // 2, "right": 17 - n}[kind]
            if left <= x < left + n:
                return BLACK
        return FACE
    return 20, 14, pixel


def sample(x, y):
    # A small photograph-like scene: sky, sun, hills and a house.
    if (x - 72) ** 2 + (y - 14) ** 2 < 64:
        return (250, 210, 40)
    hill = 40 + int(6 * math.sin(x / 9.0))
    if y > hill:
        return (40, 120 + (x * 2) % 40, 50)
    if 18 <= x < 40 and 30 <= y <= hill:
        return (180, 60, 40) if y < 36 else (220, 200, 160)
    return (100 + y, 150 + y, 230)


PICTURES = {
    206: pattern(["################################",
                  "#..............................#",
                  "#..##########.......#######....#",
                  "#..##########......##....##....#",
                  "#......##..........##..........#",
                  "#......##...........#######....#",
                  "#......##.................##...#",
                  "#......##..........##.....##...#",
                  "#......##...........#######....#",
                  "#..............................#",
                  "################################"]),
    207: pattern(["..........",
                  ".######...",
                  ".#....#...",
                  ".#....####",
                  ".#....#..#",
                  ".######..#",
                  "...#.....#",
                  "...#######"]),
    213: (16, 12, lambda x, y: BLACK if x in (0, 15) or y in (0, 11) else WHITE),
    214: (96, 64, sample),
    31050: pattern(["....##....",
                    "...#..#...",
                    "..#....#..",
                    "..######..",
                    ".#......#.",
                    ".#......#."]),
    31059: pattern(["...###....",
                    "..#...#...",
                    ".#.....#..",
                    "#########.",
                    ".#######.#",
                    "..#####..#"]),
    31060: pattern(["........##",
                    ".......##.",
                    "......##..",
                    ".....##...",
                    "....##....",
                    "...##....."]),
}
for i, t in enumerate((1, 2, 3, 5, 8)):
    PICTURES[208 + i] = pen_width(t)
for i, (s, e) in enumerate(((0, 0), (1, 0), (0, 1), (1, 1))):
    PICTURES[215 + i] = arrow(s, e)
PICTURES[221] = head_style("dart")
PICTURES[223] = head_style("open")
PICTURES[224] = head_style("triangle")
PICTURES[227] = align("left")
PICTURES[228] = align("centre")
PICTURES[229] = align("right")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for number, (w, h, pixel) in PICTURES.items():
        with open(os.path.join(out, "dlg%d.bmp" % number), "wb") as f:
            f.write(bmp(w, h, pixel, 2835))


main()
