#!/usr/bin/python3
"""JPEG and TIFF files of the kit against djpeg, cjpeg and ImageMagick.

usage: wic_interop.py TOOL   (TOOL: name of a program in QUIRE_TEST_DIR that
understands "write OUT jpeg|tiff BPP QUALITY DPI SOURCE.pnm" and
"read IN OUT.pnm", see tools/kitwictool.cpp)

- Every JPEG the kit writes (grey and colour, several quality factors)
  decodes with djpeg to pixels close to the ones written, with the
  resolution in its JFIF header; the kit reads it back close to djpeg.
- The kit reads what cjpeg writes (grey and colour, baseline and
  progressive) with pixels close to djpeg's decoding of the same file.
- ImageMagick opens every TIFF the kit writes with its size, resolution and
  depth, and exactly the pixels written; the kit reads them back exactly,
  and reads ImageMagick's own TIFF files (LZW, deflate, plain).
"""
import os
import struct
import subprocess
import sys
from pnm import parse_pnm

WINE = os.environ["QUIRE_WINE_RUN"]
TOOL = os.path.join(os.environ["QUIRE_TEST_DIR"], sys.argv[1] + ".exe")
failures = []


def run(*args, **kw):
    return subprocess.run(list(args), stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=120, **kw)


def tool(*args):
    r = run(WINE, TOOL, *args)
    if r.returncode:
        raise RuntimeError("%s %s: %s%s" % (sys.argv[1], " ".join(args), r.stdout.decode(),
                                           r.stderr.decode()))
    return r.stdout.decode().split()


def read_pnm(data):
    kind, w, h, _, pixels = parse_pnm(data)
    assert kind in (b"P5", b"P6"), kind
    return kind, w, h, pixels[: w * h * (1 if kind == b"P5" else 3)]


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (" " + detail if detail and not ok else ""))
    if not ok:
        failures.append(name)


def compare(name, a, b, mean_limit, max_limit):
    """a and b: (kind, w, h, pixels); close within the limits."""
    if a[:3] != b[:3]:
        check(name, False, "shape %r vs %r" % (a[:3], b[:3]))
        return
    diffs = [abs(x - y) for x, y in zip(a[3], b[3])]
    mean = sum(diffs) / len(diffs)
    worst = max(diffs)
    check(name, mean <= mean_limit and worst <= max_limit,
          "mean %.2f max %d (limits %.1f, %d)" % (mean, worst, mean_limit, max_limit))


def jfif_density(path):
    d = open(path, "rb").read()
    assert d[:4] == b"\xff\xd8\xff\xe0" and d[6:11] == b"JFIF\0", d[:12]
    unit = d[13]
    x, y = struct.unpack(">HH", d[14:18])
    return unit, x, y


def decoder_limits(bpp):
    """Two decoders agree to rounding, except where they enlarge subsampled
    colour: djpeg and the platform's decoder use different filters, which
    part at a hard colour edge."""
    return (0.5, 4) if bpp == 8 else (1.5, 32)


def djpeg(path):
    r = run("/usr/bin/djpeg", "-pnm", path)
    if r.returncode:
        raise RuntimeError("djpeg failed on %s: %s" % (path, r.stderr.decode()))
    return read_pnm(r.stdout)


def our_jpegs():
    for bpp, kind in ((8, b"P5"), (24, b"P6")):
        for quality in (0, 30, 100):
            name = "ours_%d_q%d.jpg" % (bpp, quality)
            try:
                tool("write", name, "jpeg", str(bpp), str(quality), "150", name + ".pnm")
                source = read_pnm(open(name + ".pnm", "rb").read())
                theirs = djpeg(name)
                check(name + " decodes as " + kind.decode(), theirs[0] == kind)
                # Lossy, and colour is subsampled 2 x 2 across the picture's
                # hard blue edge: close, not equal.
                compare(name + " djpeg pixels", theirs, source, 4.0, 40 if bpp == 8 else 96)
                check(name + " JFIF density", jfif_density(name) == (1, 150, 150),
                      repr(jfif_density(name)))
                info = tool("read", name, name + ".back.pnm")
                check(name + " reads back", info == ["67", "45", str(bpp), "150", "150"],
                      repr(info))
                ours = read_pnm(open(name + ".back.pnm", "rb").read())
                compare(name + " our decoding vs djpeg", ours, theirs, *decoder_limits(bpp))
            except Exception as e:  # one case failing must not hide the others
                check(name, False, str(e))


def their_jpegs():
    # The kit's own picture as cjpeg's input, in colour.
    tool("write", "seed.tif", "tiff", "24", "0", "96", "seed.ppm")
    # label, cjpeg switches, djpeg's output kind, colour subsampled
    cases = [
        ("baseline colour", ["-quality", "85"], b"P6", True),
        ("progressive colour", ["-quality", "85", "-progressive"], b"P6", True),
        ("baseline grey", ["-grayscale"], b"P5", False),
        ("progressive grey", ["-grayscale", "-progressive"], b"P5", False),
        ("colour 4:4:4 optimized", ["-sample", "1x1", "-optimize"], b"P6", False),
        ("baseline RGB", ["-rgb"], b"P6", False),
        ("progressive RGB", ["-rgb", "-progressive"], b"P6", False),
    ]
    for label, args, kind, subsampled in cases:
        name = "cjpeg_" + label.replace(" ", "_").replace(":", "") + ".jpg"
        try:
            with open(name, "wb") as out:
                r = subprocess.run(["/usr/bin/cjpeg"] + args + ["seed.ppm"], stdout=out,
                                   stderr=subprocess.PIPE, timeout=60)
            if r.returncode:
                raise RuntimeError("cjpeg failed: " + r.stderr.decode())
            theirs = djpeg(name)
            info = tool("read", name, name + ".pnm")
            depth = "8" if kind == b"P5" else "24"
            # cjpeg writes a JFIF header without a unit: no resolution.
            check(label + " read", info == ["67", "45", depth, "0", "0"], repr(info))
            ours = read_pnm(open(name + ".pnm", "rb").read())
            compare(label + " pixels vs djpeg", ours, theirs,
                    *decoder_limits(24 if subsampled else 8))
        except Exception as e:
            check(label, False, str(e))


def magick_pixels(path, kind):
    fmt = "pgm:-" if kind == b"P5" else "ppm:-"
    r = run("/usr/bin/convert", path, "-alpha", "off", "-depth", "8", fmt)
    if r.returncode:
        raise RuntimeError("convert failed on %s: %s" % (path, r.stderr.decode()))
    return read_pnm(r.stdout)


def our_tiffs():
    for bpp, dpi in ((1, 300), (4, 72), (8, 200), (24, 150)):
        name = "ours_%d.tif" % bpp
        try:
            tool("write", name, "tiff", str(bpp), "0", str(dpi), name + ".pnm")
            source = read_pnm(open(name + ".pnm", "rb").read())
            r = run("/usr/bin/identify", "-format", "%w %h %x %y %[bit-depth]", name)
            fields = r.stdout.decode().split()
            expect = ["67", "45", str(dpi), str(dpi), str(bpp if bpp < 24 else 8)]
            check(name + " identify", r.returncode == 0 and fields == expect,
                  "%r, want %r" % (fields, expect))
            compare(name + " ImageMagick pixels", magick_pixels(name, source[0]), source, 0, 0)
            info = tool("read", name, name + ".back.pnm")
            check(name + " reads back",
                  info == ["67", "45", str(bpp), str(dpi), str(dpi)], repr(info))
            compare(name + " our pixels", read_pnm(open(name + ".back.pnm", "rb").read()),
                    source, 0, 0)
        except Exception as e:
            check(name, False, str(e))


def their_tiffs():
    # ImageMagick's own TIFF coding (compressed strips) through our reader.
    seed = read_pnm(open("seed.ppm", "rb").read())
    for compress in ("LZW", "Zip", "None"):
        name = "magick_%s.tif" % compress.lower()
        try:
            r = run("/usr/bin/convert", "seed.ppm", "-compress", compress, "-density", "240",
                    "-units", "PixelsPerInch", name)
            if r.returncode:
                raise RuntimeError("convert failed: " + r.stderr.decode())
            info = tool("read", name, name + ".pnm")
            check(name + " read", info == ["67", "45", "24", "240", "240"], repr(info))
            compare(name + " pixels", read_pnm(open(name + ".pnm", "rb").read()), seed, 0, 0)
        except Exception as e:
            check(name, False, str(e))


our_jpegs()
their_jpegs()
our_tiffs()
their_tiffs()
if failures:
    print("%d failure(s): %s" % (len(failures), ", ".join(failures)))
    sys.exit(1)
print("all interoperability checks passed")
