#!/usr/bin/python3
"""BMP files against ImageMagick, both ways.

usage: imagemagick_interop.py TOOL   (TOOL: name of a program in QUIRE_TEST_DIR
that understands "read IN.bmp OUT.ppm" and "write OUT.bmp BPP OUT.ppm")

ImageMagick writes BMP files at 1, 4 and 8 bits (run-length and plain, full
and short palette), 24 and 32 bits, with version 3 and version 5 headers, and
as a top-down variant; the tool must load each with ImageMagick's pixels. The
tool writes BMP files at each depth; ImageMagick must identify them and read
the pixels the tool says it wrote.
"""
import os
import struct
import subprocess
import sys
from pnm import parse_pnm

CONVERT = "/usr/bin/convert"
IDENTIFY = "/usr/bin/identify"
WINE = os.environ["QUIRE_WINE_RUN"]
TOOL = os.path.join(os.environ["QUIRE_TEST_DIR"], sys.argv[1] + ".exe")
failures = []


def run(*args):
    return subprocess.run(list(args), stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def read_ppm(data):
    kind, w, h, _, pixels = parse_pnm(data)
    assert kind == b"P6", kind
    return w, h, pixels[: w * h * 3]


def magick_pixels(path):
    r = run(CONVERT, path, "-alpha", "off", "-depth", "8", "ppm:-")
    if r.returncode:
        raise RuntimeError("convert failed on %s: %s" % (path, r.stderr.decode()))
    return read_ppm(r.stdout)


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (" " + detail if detail and not ok else ""))
    if not ok:
        failures.append(name)


def write_source():
    w, h = 37, 23
    d = bytearray()
    for y in range(h):
        for x in range(w):
            d += bytes(((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256))
    with open("source.ppm", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + d)


def short_palette(src, dst, colours):
    """An uncompressed 8-bit file cut to a short colour table, as some writers make."""
    d = bytearray(open(src, "rb").read())
    hs = struct.unpack_from("<I", d, 14)[0]
    off = struct.unpack_from("<I", d, 10)[0]
    table = d[14 + hs : 14 + hs + 4 * colours]
    pixels = d[off:]
    out = d[: 14 + hs] + table + pixels
    struct.pack_into("<I", out, 2, len(out))
    struct.pack_into("<I", out, 10, 14 + hs + 4 * colours)
    struct.pack_into("<I", out, 14 + 32, colours)
    struct.pack_into("<I", out, 14 + 36, 0)
    open(dst, "wb").write(out)


def top_down(src, dst):
    d = bytearray(open(src, "rb").read())
    off = struct.unpack_from("<I", d, 10)[0]
    w, h = struct.unpack_from("<ii", d, 18)
    bpp = struct.unpack_from("<H", d, 28)[0]
    stride = (w * bpp + 31) // 32 * 4
    rows = [d[off + i * stride : off + (i + 1) * stride] for i in range(h)]
    out = d[:off] + b"".join(reversed(rows))
    struct.pack_into("<i", out, 22, -h)
    struct.pack_into("<I", out, 34, 0)      # biSizeImage 0 is allowed uncompressed
    open(dst, "wb").write(out)


def main():
    write_source()
    made = {
        "v3_24": ["BMP3:"],
        "v5_24": ["BMP:"],
        "v5_32_alpha": ["-alpha", "set", "-channel", "A", "-fx", "0.5", "+channel",
                        "-type", "TrueColorAlpha", "BMP:"],
        "v3_8_rle": ["-colors", "200", "-type", "Palette", "BMP3:"],
        "v3_8_plain": ["-colors", "200", "-type", "Palette", "-compress", "none", "BMP3:"],
        "v5_8_rle": ["-colors", "200", "-type", "Palette", "BMP:"],
        "v3_8_20colours": ["-colors", "20", "-type", "Palette", "-compress", "none", "BMP3:"],
        "v3_4": ["-colors", "16", "-type", "Palette", "BMP3:"],
        "v3_1": ["-monochrome", "BMP3:"],
        "core_8": ["-colors", "20", "-type", "Palette", "BMP2:"],
    }
    files = {}
    for name, args in made.items():
        path = name + ".bmp"
        r = run(CONVERT, "source.ppm", *args[:-1], args[-1] + path)
        if r.returncode:
            check("make " + name, False, r.stderr.decode())
            continue
        files[name] = path
    if "v3_8_20colours" in files:
        short_palette(files["v3_8_20colours"], "short_8.bmp", 20)
        files["short_palette_8"] = "short_8.bmp"
    if "v3_24" in files:
        top_down(files["v3_24"], "topdown_24.bmp")
        files["topdown_24"] = "topdown_24.bmp"

    for name, path in sorted(files.items()):
        want = magick_pixels(path) if name != "topdown_24" else magick_pixels(files["v3_24"])
        r = run(WINE, TOOL, "read", path, name + ".ppm")
        if r.returncode:
            check("read " + name, False, (r.stdout + r.stderr).decode(errors="replace"))
            continue
        got = read_ppm(open(name + ".ppm", "rb").read())
        check("read " + name, got == want,
              "size %dx%d vs %dx%d" % (got[0], got[1], want[0], want[1]))

    # A damaged file is refused, not read.
    d = open(files["v3_24"], "rb").read()
    open("cut.bmp", "wb").write(d[: len(d) - 100])
    r = run(WINE, TOOL, "read", "cut.bmp", "cut.ppm")
    check("refuse cut file", r.returncode != 0)

    for bpp in (1, 4, 8, 16, 24, 32):
        path = "ours_%d.bmp" % bpp
        r = run(WINE, TOOL, "write", path, str(bpp), "ours_%d.ppm" % bpp)
        if r.returncode:
            check("write %d" % bpp, False, (r.stdout + r.stderr).decode(errors="replace"))
            continue
        ident = run(IDENTIFY, path)
        check("identify %d bits" % bpp, ident.returncode == 0 and b"BMP" in ident.stdout,
              ident.stderr.decode())
        png = run(CONVERT, path, "ours_%d.png" % bpp)
        check("to png %d bits" % bpp, png.returncode == 0, png.stderr.decode())
        want = read_ppm(open("ours_%d.ppm" % bpp, "rb").read())
        got = magick_pixels(path)
        check("pixels %d bits" % bpp, got == want)

    print("%d passed, %d failed" % (len(files) + 1 + 6 * 4 - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
