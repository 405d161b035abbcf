#!/usr/bin/python3
"""The page-image streams we write, against tools no one here wrote.

pageimage_tool (under Wine) writes a document of sample pages. From the
compound file (olefile) every "Y.JBG" must decode with jbgtopbm to the
planes our own reader sees, and to the pages' luminance at 32 levels; every
JPEG stream must decode with djpeg to what our reader sees, at the sizes the
format fixes; pbmtojbg's and cjpeg's files of the same planes must read back
through our kit; the exported TIFF files must open in ImageMagick with our
pixels and resolution.
Usage: pageimage_interop.py PATH/TO/pageimage_tool.exe
"""
import os
import struct
import subprocess
import sys

import olefile
from pnm import parse_pnm

TOOL = sys.argv[1]
WINE_RUN = os.environ["QUIRE_WINE_RUN"]
failures = []

# Width, height, dpi of the tool's pages, in its order.
PAGES = [(67, 51, 200), (101, 77, 300), (500, 1005, 120), (1, 1, 0)]


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, **kw)
    return r.returncode, r.stdout, r.stderr.decode(errors="replace")


def parse_pgm_ppm(data):
    """(width, height, maxval, channels, pixel bytes) of a raw PGM or PPM."""
    kind, w, h, maxval, pixels = parse_pnm(data)
    return w, h, maxval, 3 if kind == b"P6" else 1, pixels


def load_pnm(path):
    with open(path, "rb") as f:
        return parse_pgm_ppm(f.read())


def load_bmp(path):
    """Rows top-down of (r, g, b) of a 24-bit bottom-up BMP."""
    with open(path, "rb") as f:
        d = f.read()
    off = struct.unpack_from("<I", d, 10)[0]
    w, h = struct.unpack_from("<ii", d, 18)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h):
        base = off + (h - 1 - y) * stride
        rows.append([(d[base + 3 * x + 2], d[base + 3 * x + 1], d[base + 3 * x]) for x in range(w)])
    return w, h, rows


def luma(r, g, b):
    return (14549 * r + 46314 * g + 4673 * b) >> 16


def chroma(r, g, b):
    pb = (-7833 * r - 24935 * g + 32768 * b + 128 * 65536) >> 16
    pr = (32768 * r - 29765 * g - 3003 * b + 128 * 65536) >> 16
    return pb, pr


def max_diff(a, b):
    return max((abs(x - y) for x, y in zip(a, b)), default=0)


def check_same_size(what, got, w, h, channels=1):
    if (got[0], got[1], got[3]) != (w, h, channels):
        failures.append("%s: %dx%dx%d, expected %dx%dx%d" % (what, got[0], got[1], got[3], w, h, channels))
        return False
    return True


def thumb_factor(dpi, aw, ah):
    f = max(1, dpi // 12)
    if aw // f > 100:
        f = -(-aw // 100)
    if ah // f > 100:
        f = -(-ah // 100)
    return f


def check_page(ole, n, w, h, dpi):
    tag = "page %d" % n
    base = "PAGE%04d/IMAGE/" % n
    streams = {}
    for s in ["Y.JBG", "PB.JPG", "PR.JPG", "THUMBNAIL.JPG", "SIGNATURE.JPG"]:
        if not ole.exists(base + s):
            failures.append("%s: no stream %s" % (tag, s))
            return
        streams[s] = ole.openstream(base + s).read()
        with open("p%d_%s" % (n, s.lower()), "wb") as f:
            f.write(streams[s])

    # Luminance: jbgtopbm gives the levels 0..31 our reader sees, and they
    # are the pages' luminance at 32 levels.
    ref = "p%d_y_jbgtopbm.pgm" % n
    rc, _, err = run(["/usr/bin/jbgtopbm", "p%d_y.jbg" % n, ref])
    if rc != 0:
        failures.append("%s: jbgtopbm refused Y.JBG: %s" % (tag, err.strip()))
    else:
        ours, theirs = load_pnm("y%d.pgm" % n), load_pnm(ref)
        if check_same_size(tag + " Y.JBG", theirs, w, h) and theirs[2] != 31:
            failures.append("%s: Y.JBG maxval %d" % (tag, theirs[2]))
        if ours[:4] != theirs[:4] or ours[4] != theirs[4]:
            failures.append("%s: jbgtopbm and our reader differ on Y.JBG" % tag)
        _, _, rows = load_bmp("page%d.bmp" % n)
        levels = theirs[4]
        worst = 0
        for y in range(h):
            for x in range(w):
                q = levels[y * w + x]
                worst = max(worst, abs((255 * q + 15) // 31 - luma(*rows[y][x])))
        if worst > 4:
            failures.append("%s: stored luminance off by %d" % (tag, worst))
        # pbmtojbg's stream of the same planes reads back through our kit.
        rc, _, err = run(["/usr/bin/pbmtojbg", "-q", ref, "p%d_y_pbmtojbg.jbg" % n])
        if rc != 0:
            failures.append("%s: pbmtojbg failed: %s" % (tag, err.strip()))
        else:
            back = "p%d_y_back.pgm" % n
            rc, _, err = run([WINE_RUN, TOOL, "read", "p%d_y_pbmtojbg.jbg" % n, back])
            if rc != 0:
                failures.append("%s: our reader refused pbmtojbg's planes: %s" % (tag, err.strip()))
            elif load_pnm(back) != theirs:
                failures.append("%s: pbmtojbg's planes read back differently" % tag)

    # Colour differences at half size, as djpeg and we see them; close to
    # the 2 x 2 means of the page's own.
    _, _, rows = load_bmp("page%d.bmp" % n)
    cw, ch = max(1, w // 2), (h + 1) // 2
    for s, idx, ours_name in [("PB.JPG", 0, "pb"), ("PR.JPG", 1, "pr")]:
        ref = "p%d_%s_djpeg.pgm" % (n, ours_name)
        rc, out, err = run(["/usr/bin/djpeg", "-pnm", "p%d_%s" % (n, s.lower())])
        if rc != 0:
            failures.append("%s: djpeg refused %s: %s" % (tag, s, err.strip()))
            continue
        with open(ref, "wb") as f:
            f.write(out)
        theirs, ours = parse_pgm_ppm(out), load_pnm("%s%d.pgm" % (ours_name, n))
        if not check_same_size("%s %s" % (tag, s), theirs, cw, ch):
            continue
        if max_diff(theirs[4], ours[4]) > 2:
            failures.append("%s: djpeg and our reader differ on %s" % (tag, s))
        total = 0
        for cy in range(ch):
            # Rows pair up from the bottom of the page, as they are stored.
            j = ch - 1 - cy
            a, b = 2 * j, 2 * j + 1
            if b >= h:
                a, b = max(0, h - 2), h - 1
            ys = [h - 1 - a, h - 1 - b]
            for cx in range(cw):
                xs = [2 * cx, min(w - 1, 2 * cx + 1)]
                vals = [chroma(*rows[y][x])[idx] for y in ys for x in xs]
                total += abs((sum(vals) + 2) // 4 - theirs[4][cy * cw + cx])
        if total / (cw * ch) > 4:
            failures.append("%s: %s is %.1f off the page's chroma" % (tag, s, total / (cw * ch)))
        # cjpeg's file of the same plane reads back through our kit.
        rc, _, err = run(["/usr/bin/cjpeg", "-grayscale", "-quality", "90", "-outfile",
                          "p%d_%s_cjpeg.jpg" % (n, ours_name), ref])
        if rc == 0:
            back = "p%d_%s_back.pgm" % (n, ours_name)
            rc, _, err = run([WINE_RUN, TOOL, "read", "p%d_%s_cjpeg.jpg" % (n, ours_name), back])
            if rc != 0:
                failures.append("%s: our reader refused cjpeg's %s: %s" % (tag, s, err.strip()))
            else:
                rc2, out2, _ = run(["/usr/bin/djpeg", "-pnm", "p%d_%s_cjpeg.jpg" % (n, ours_name)])
                if max_diff(parse_pgm_ppm(out2)[4], load_pnm(back)[4]) > 2:
                    failures.append("%s: cjpeg's %s read back differently" % (tag, s))
        else:
            failures.append("%s: cjpeg failed: %s" % (tag, err.strip()))

    # Thumbnail and signature at the sizes their factors give.
    f = thumb_factor(dpi, w, h)
    s_factor = max(1, dpi // 5)
    for s, ours_name, sw, sh, channels in [
            ("THUMBNAIL.JPG", "thumb%d.ppm" % n, max(1, w // f), -(-h // f), 3),
            ("SIGNATURE.JPG", "sig%d.pgm" % n, max(1, w // s_factor), -(-h // s_factor), 1)]:
        rc, out, err = run(["/usr/bin/djpeg", "-pnm", "p%d_%s" % (n, s.lower())])
        if rc != 0:
            failures.append("%s: djpeg refused %s: %s" % (tag, s, err.strip()))
            continue
        theirs = parse_pgm_ppm(out)
        if check_same_size("%s %s" % (tag, s), theirs, sw, sh, channels):
            # Colour decoders upsample the subsampled chroma each their own
            # way; on thumbnails of a few pixels per colour patch nearly
            # every pixel is at a colour edge, so colour pages are compared
            # by the mean and grey ones exactly.
            ours = load_pnm(ours_name)[4]
            grey_page = all(theirs[4][i] == theirs[4][i + 1] == theirs[4][i + 2]
                            for i in range(0, len(theirs[4]), 3)) if channels == 3 else True
            if channels == 1 or grey_page:
                d, limit = max_diff(theirs[4], ours), 2
            else:
                d, limit = sum(abs(a - b) for a, b in zip(theirs[4], ours)) / max(1, len(ours)), 20
            if d > limit:
                failures.append("%s: djpeg and our reader differ on %s by %.1f" % (tag, s, d))

    # The exported TIFF files: our display decoding, at the resolution asked.
    display = load_pnm("display%d.ppm" % n)
    for tif, expect_dpi, grey in [("page%d.tif" % n, 150, False),
                                  ("page%dg.tif" % n, dpi, True)]:
        rc, out, err = run(["identify", "-units", "PixelsPerInch", "-format",
                            "%w %h %x %y %[channels]", tif])
        if rc != 0:
            failures.append("%s: ImageMagick refused %s: %s" % (tag, tif, err.strip()))
            continue
        fields = out.decode().split()
        if (int(fields[0]), int(fields[1])) != (w, h):
            failures.append("%s: %s is %sx%s" % (tag, tif, fields[0], fields[1]))
        if expect_dpi and abs(float(fields[2]) - expect_dpi) > 0.5:
            failures.append("%s: %s at %s dpi, expected %d" % (tag, tif, fields[2], expect_dpi))
        rc, out, err = run(["convert", tif, "-depth", "8", ("pgm:-" if grey else "ppm:-")])
        if rc != 0:
            failures.append("%s: ImageMagick could not convert %s: %s" % (tag, tif, err.strip()))
            continue
        pixels = parse_pgm_ppm(out)[4]
        if grey:
            # Grey by the kit's weights from the display decoding.
            rgb = display[4]
            expect = bytes((19595 * rgb[i] + 38470 * rgb[i + 1] + 7471 * rgb[i + 2] + 32768) >> 16
                           for i in range(0, len(rgb), 3))
            if max_diff(pixels, expect) > 1:
                failures.append("%s: %s pixels differ from the display decoding" % (tag, tif))
        elif pixels != display[4]:
            failures.append("%s: %s pixels differ from the display decoding" % (tag, tif))


def main():
    rc, _, err = run([WINE_RUN, TOOL, "write", "."])
    if rc != 0:
        print("FAIL pageimage_tool write: exit %d %s" % (rc, err.strip()))
        return 1
    ole = olefile.OleFileIO("pages.quire")
    for n, (w, h, dpi) in enumerate(PAGES, 1):
        check_page(ole, n, w, h, dpi)
    ole.close()
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
