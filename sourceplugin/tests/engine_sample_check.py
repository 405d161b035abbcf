#!/usr/bin/python3
"""Reads a sample document through the recognition-engine stand-in and
checks what the engine received against what made the document.

makesample builds a three-page document through the flat interface and
writes the word list and the words' boxes and fonts beside it; zetarun loads
the source plug-in as the engine would and writes the page images (PNM) and
the words with their boxes and fonts. The engine's words must be the page's
words in order, each box the word's box in pixels at 300 dpi and each font
the word's; the colour and grey page images must agree with each other
(luminance) and with the page's luminance plane as jbigkit decodes it.

usage: engine_sample_check.py MAKESAMPLE_EXE ZETARUN_EXE
"""
import os
import shutil
import subprocess
import sys
from fractions import Fraction

import olefile

PAGES = 3
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(args, timeout=300):
    return subprocess.run([os.environ["QUIRE_WINE_RUN"]] + args, capture_output=True,
                          text=True, timeout=timeout)


def px(twips):
    """Twips to pixels at 300 dpi, halves rounded up."""
    v = Fraction(twips * 300, 1440)
    f = v.numerator // v.denominator
    return f + 1 if v - f >= Fraction(1, 2) else f


def read_pnm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, w, h, maxval, pixels = data.split(maxsplit=4)
    return magic, int(w), int(h), int(maxval), pixels


def read_engine_text(path):
    """Per page: the fonts (id to name) and the words in order."""
    pages = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(" ")
            if fields[0] == "page":
                pages.append({"fonts": {}, "words": [], "status": fields[3]})
            elif fields[0] == "font":
                pages[-1]["fonts"][int(fields[1])] = " ".join(fields[11:])
            elif fields[0] == "word":
                left, top, right, bottom = map(int, fields[1:5])
                pages[-1]["words"].append({
                    "box": (left, top, right, bottom), "font": int(fields[6]),
                    "size": int(fields[8]), "style": int(fields[10], 16),
                    "text": " ".join(fields[11:])})
    return pages


def read_boxes(path):
    """makesample's words per page: box in twips, face, points, weight,
    italic, underline."""
    pages = [[] for _ in range(PAGES)]
    with open(path, encoding="cp1252") as f:
        for line in f:
            page, box, face, style, text = line.rstrip("\n").split("\t")
            points, weight, italic, underline = map(int, style.split())
            pages[int(page) - 1].append({
                "box": tuple(map(int, box.split())), "face": face, "points": points,
                "weight": weight, "italic": italic, "underline": underline, "text": text})
    return pages


def luminance(r, g, b):
    return (77 * r + 150 * g + 29 * b + 128) >> 8


def check_words(page, got, want, listed):
    check([w["text"] for w in want] == listed, "page %d: boxes file and word list" % page)
    check([w["text"] for w in got["words"]] == listed,
          "page %d words: %r vs %r" % (page, [w["text"] for w in got["words"]][:8], listed[:8]))
    wrong = []
    for g, w in zip(got["words"], want):
        box = tuple(px(v) for v in w["box"])
        style = (1 if w["weight"] > 700 else 0) | (2 if w["italic"] else 0) \
            | (4 if w["underline"] else 0)
        if g["box"] != box or g["size"] != w["points"] or g["style"] != style \
                or got["fonts"].get(g["font"]) != w["face"]:
            wrong.append((w["text"], g, box, w["face"], style))
    check(not wrong, "page %d: %d words with other boxes or fonts: %r" % (page, len(wrong),
                                                                        wrong[:3]))


def check_images(page, colour, grey, plane):
    magic, w, h, maxval, rgb = colour
    check((magic, w, h, maxval) == (b"P6", 2550, 3300, 255), "page %d colour header" % page)
    gmagic, gw, gh, gmax, lum = grey
    check((gmagic, gw, gh, gmax) == (b"P5", w, h, 255), "page %d grey header" % page)
    check(len(rgb) == 3 * w * h and len(lum) == w * h, "page %d image sizes" % page)
    differ = far = count = 0
    for y in range(0, h, 23):
        for x in range(0, w, 3):
            i = y * w + x
            value = luminance(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])
            differ += value != lum[i]
            if plane is not None:
                maxval, levels = plane
                far += abs(value * maxval / 255.0 - levels[i]) > 1
            count += 1
    check(differ == 0, "page %d: grey strips are not the colour strips' luminance (%d)"
          % (page, differ))
    if plane is not None:
        check(far < count // 100, "page %d: %d of %d pixels away from the luminance plane"
              % (page, far, count))


def luminance_plane(path):
    """Page 1's luminance plane as jbigkit decodes it (its maximum and
    levels: the plane keeps fewer levels than the bitmap)."""
    ole = olefile.OleFileIO(path)
    with open("y.jbg", "wb") as f:
        f.write(ole.openstream("PAGE0001/IMAGE/Y.JBG").read())
    ole.close()
    done = subprocess.run(["jbgtopbm", "y.jbg", "y.pgm"], capture_output=True, timeout=120)
    check(done.returncode == 0, "jbgtopbm: %r" % done.stderr)
    if done.returncode != 0:
        return None
    magic, w, h, maxval, levels = read_pnm("y.pgm")
    check((magic, w, h) == (b"P5", 2550, 3300), "luminance plane header")
    return maxval, levels


def main():
    makesample, zetarun = sys.argv[1], sys.argv[2]
    path = "sample.quire"
    for name in (path, path + ".txt", path + ".boxes"):
        if os.path.exists(name):
            os.remove(name)
    done = run([makesample, path, str(PAGES), "5"])
    check(done.returncode == 0, "makesample: %s %s" % (done.stdout, done.stderr))
    if done.returncode != 0:
        return 1
    outputs = {}
    for kind, flags in (("colour", []), ("grey", ["-grey"])):
        folder = "engine-" + kind
        shutil.rmtree(folder, ignore_errors=True)
        done = run([zetarun] + flags + ["-rows", "200", path, folder])
        check(done.returncode == 0, "zetarun %s: %s %s" % (kind, done.stdout, done.stderr))
        outputs[kind] = folder
    if failures:
        return 1
    with open(path + ".txt", encoding="cp1252") as f:
        listed = [line.split() for line in f.read().split("\n")[:PAGES]]
    boxes = read_boxes(path + ".boxes")
    engine = read_engine_text(os.path.join(outputs["colour"], "text.txt"))
    check(len(engine) == PAGES, "pages the engine received: %d" % len(engine))
    plane = luminance_plane(path)
    for page in range(1, min(PAGES, len(engine)) + 1):
        check(engine[page - 1]["status"] == "0x00000000", "page %d status" % page)
        check_words(page, engine[page - 1], boxes[page - 1], listed[page - 1])
        name = "page-%03d" % page
        check_images(page, read_pnm(os.path.join(outputs["colour"], name + ".ppm")),
                     read_pnm(os.path.join(outputs["grey"], name + ".pgm")),
                     plane if page == 1 else None)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
