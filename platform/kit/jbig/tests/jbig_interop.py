#!/usr/bin/python3
"""Our bi-level coder against the reference converters of jbigkit-bin.

Every stream our tool writes must decode with jbgtopbm to the same pixels;
every stream pbmtojbg writes (sequential, one layer) must decode with our
tool to the same pixels. Bitmaps are PBM (one plane), greymaps PGM with
maxval 2^n - 1 (n Gray-coded planes, plane 0 the most significant).
Usage: jbig_interop.py PATH/TO/jbigtool.exe
"""
import os
import random
import subprocess
import sys
from pnm import parse_pnm

TOOL = sys.argv[1]
WINE_RUN = os.environ["QUIRE_WINE_RUN"]
PBMTOJBG = "/usr/bin/pbmtojbg"
JBGTOPBM = "/usr/bin/jbgtopbm"
failures = []


def pbm(rows, width):
    stride = (width + 7) // 8
    out = bytearray(b"P4\n%d %d\n" % (width, len(rows)))
    for r in rows:
        b = bytearray(stride)
        for x, v in enumerate(r):
            if v:
                b[x >> 3] |= 0x80 >> (x & 7)
        out += b
    return bytes(out)


def pgm(rows, width, maxval):
    out = bytearray(b"P5\n%d %d\n%d\n" % (width, len(rows), maxval))
    for r in rows:
        out += bytes(r)
    return bytes(out)





def blocks(rng, w, h, n):
    rows = [[0] * w for _ in range(h)]
    for _ in range(n):
        x0, y0 = rng.randrange(w), rng.randrange(h)
        bw, bh = rng.randrange(1, 25), rng.randrange(1, 15)
        for y in range(y0, min(h, y0 + bh)):
            for x in range(x0, min(w, x0 + bw)):
                rows[y][x] ^= 1
    return rows


def images():
    rng = random.Random(5)
    yield "tiny", pbm([[1]], 1)
    yield "white", pbm([[0] * 77 for _ in range(33)], 77)
    yield "black", pbm([[1] * 64 for _ in range(17)], 64)
    yield "noise", pbm([[rng.random() < 0.4 for _ in range(131)] for _ in range(71)], 131)
    yield "text", pbm(blocks(rng, 301, 257, 300), 301)
    # Periodic rows: brings moved template pixels on both sides.
    rows = []
    for y in range(200):
        pat = [rng.random() < 0.5 for _ in range(6)]
        rows.append([pat[x % 6] for x in range(250)] if y % 50 < 40 else [0] * 250)
    yield "periodic", pbm(rows, 250)
    # Halftone-like dither with repeated lines (typical prediction).
    rows, last = [], None
    for y in range(150):
        if last is not None and rng.random() < 0.6:
            rows.append(list(last))
            continue
        last = [((x * 7 + y * 3) % 11) < (x * 11 // 203) for x in range(203)]
        rows.append(last)
    yield "dither", pbm(rows, 203)
    # Greymaps: 5-bit luminance like a page, and 2 and 8 planes.
    g = []
    for y in range(173):
        g.append([min(31, max(0, (x + y) // 12 + rng.randrange(3) - 1)) if y > 40 else 31
                  for x in range(211)])
    yield "grey5", pgm(g, 211, 31)
    yield "grey2", pgm([[rng.randrange(4) if x > y else 3 for x in range(45)] for y in range(60)],
                       45, 3)
    yield "grey8", pgm([[(x * y + rng.randrange(8)) & 255 for x in range(67)] for y in range(39)],
                       67, 255)


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return r.returncode, r.stderr.decode(errors="replace")


def same_pixels(name, what, ref_file, got_file):
    with open(ref_file, "rb") as f:
        ref = parse_pnm(f.read())
    try:
        with open(got_file, "rb") as f:
            got = parse_pnm(f.read())
    except (OSError, ValueError, IndexError) as e:
        failures.append("%s %s: no output (%s)" % (name, what, e))
        return
    if ref != got:
        failures.append("%s %s: pixels differ" % (name, what))


# Our options (tool flags) and pbmtojbg's, each sequential with one layer.
OUR_OPTIONS = [
    [],                              # default: three lines, TPBON, MX 8, stripes of 128
    ["-m", "0", "-p", "0"],          # fixed template, no prediction
    ["-p", "72", "-s", "7"],         # two-line template with prediction, short stripes
    ["-s", "1", "-o", "0"],          # one row per stripe, planes outer
    ["-o", "4", "-m", "127"],        # SEQ, far template pixel
    ["-o", "6", "-s", "33"],         # SEQ + ILEAVE
]
REF_OPTIONS = [
    ["-q"],
    ["-q", "-p", "72"],
    ["-q", "-s", "5", "-o", "0"],
    ["-q", "-s", "9", "-o", "5"],
    ["-q", "-r", "-s", "16"],        # SDRST after every stripe
    ["-q", "-c", "-s", "20"],        # template moves only at stripe starts
    ["-q", "-m", "0", "-p", "0"],
    ["-q", "-Y", "5000", "-s", "30"],  # NEWLEN
    ["-q", "-C", "a comment \xff"],
    ["-q", "-b", "-s", "13"],        # binary-coded planes
]


def main():
    for name, data in images():
        src = name + (".pbm" if data[:2] == b"P4" else ".pgm")
        ext = src[-4:]
        with open(src, "wb") as f:
            f.write(data)
        for i, opts in enumerate(OUR_OPTIONS):
            jbg = "%s.ours%d.jbg" % (name, i)
            out = "%s.ours%d.ref%s" % (name, i, ext)
            rc, err = run([WINE_RUN, TOOL, "encode", src, jbg] + opts)
            if rc != 0:
                failures.append("%s: our encoder %s failed: %s" % (name, opts, err.strip()))
                continue
            rc, err = run([JBGTOPBM, jbg, out])
            if rc != 0:
                failures.append("%s: jbgtopbm refused our stream %s: %s" % (name, opts, err.strip()))
                continue
            same_pixels(name, "ours %s -> jbgtopbm" % opts, src, out)
        for i, opts in enumerate(REF_OPTIONS):
            binary = "-b" in opts
            jbg = "%s.ref%d.jbg" % (name, i)
            out = "%s.ref%d.ours%s" % (name, i, ext)
            rc, err = run([PBMTOJBG] + opts + [src, jbg])
            if rc != 0:
                failures.append("%s: pbmtojbg %s failed: %s" % (name, opts, err.strip()))
                continue
            rc, err = run([WINE_RUN, TOOL, "decode", jbg, out] + (["-b"] if binary else []))
            if rc != 0:
                failures.append("%s: our decoder refused pbmtojbg %s: %s" % (name, opts, err.strip()))
                continue
            same_pixels(name, "pbmtojbg %s -> ours" % opts, src, out)
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
