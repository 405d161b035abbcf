"""The viewer on a real screen: Quireview.exe runs under Xvfb in a Wine
prefix with the normal display driver, and a screenshot taken from the X
side (ImageMagick's import) must show page 1 of the sample at 100 %, where
the page image (the scan the sample was made from, shrunk to 96 dpi by
ImageMagick) is the reference.

usage: viewer_screen.py WINE_PREFIX_TOOL PREFIX BIN_DIR SAMPLE.quire
(run under xvfb-run)."""
import os
import shutil
import subprocess
import sys
import time

from pnm import parse_pnm

B = 8                     # block side of the comparison, in screen pixels
PATCH = (48, 30)          # blocks of the page's top left that must show
TOLERANCE = 10.0          # mean grey difference of the blocks allowed


def grey_image(args):
    """(width, height, rows of grey bytes) of what ImageMagick writes."""
    data = subprocess.run(args + ["-colorspace", "Gray", "-depth", "8", "pgm:-"],
                          check=True, stdout=subprocess.PIPE).stdout
    kind, w, h, _, pixels = parse_pnm(data)
    assert kind == b"P5", kind
    return w, h, pixels


def integral(w, h, pixels):
    """Summed-area table, (w + 1) x (h + 1), row-major."""
    table = [0] * ((w + 1) * (h + 1))
    for y in range(h):
        run = 0
        row = y * w
        above = y * (w + 1)
        here = (y + 1) * (w + 1)
        for x in range(w):
            run += pixels[row + x]
            table[here + x + 1] = table[above + x + 1] + run
    return table


def block_mean(table, w, x, y):
    s = w + 1
    return (table[(y + B) * s + x + B] - table[y * s + x + B]
            - table[(y + B) * s + x] + table[y * s + x]) / (B * B)


def difference(shot, sw, sh, ref, ox, oy):
    """Mean difference of the reference's blocks and the screen's at ox, oy."""
    nx, ny = PATCH
    if ox + nx * B > sw or oy + ny * B > sh:
        return 255.0
    total = 0.0
    for j in range(ny):
        for i in range(nx):
            total += abs(block_mean(shot, sw, ox + i * B, oy + j * B) - ref[j][i])
    return total / (nx * ny)


def main():
    tool, prefix, bindir, sample = sys.argv[1:5]
    if not os.environ.get("DISPLAY"):
        print("no display: run under xvfb-run")
        return 1
    work = os.getcwd()
    document = os.path.join(work, "screen.quire")
    shutil.copyfile(sample, document)

    # The reference: the scan of page 1 at 96 dpi, in blocks.
    scan = sample + ".page1.bmp"
    w, h, _ = grey_image(["convert", scan])
    rw, rh = w * 96 // 300, h * 96 // 300
    rw_, rh_, rpix = grey_image(["convert", scan, "-filter", "box", "-resize",
                                 "%dx%d!" % (rw, rh)])
    rtable = integral(rw_, rh_, rpix)
    ref = [[block_mean(rtable, rw_, i * B, j * B) for i in range(PATCH[0])]
           for j in range(PATCH[1])]
    spread = max(max(r) for r in ref) - min(min(r) for r in ref)
    assert spread > 60, "the reference patch holds no text: %r" % spread

    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", WINEPATH="Z:" + bindir.replace("/", "\\"))
    subprocess.run([tool, prefix, "display"], env=env, check=True)
    winpath = "Z:" + document.replace("/", "\\")
    viewer = subprocess.Popen(["wine", os.path.join(bindir, "Quireview.exe"), winpath],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        best = (255.0, 0, 0)
        deadline = time.time() + 90
        while time.time() < deadline:
            time.sleep(2)
            tree = subprocess.run(["xwininfo", "-root", "-tree"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True).stdout
            if "Quireview" not in tree:
                continue
            sw, sh, spix = grey_image(["import", "-window", "root", "ppm:-"])
            shot = integral(sw, sh, spix)
            # Coarse search over the upper left of the screen, then to the
            # pixel around the best place.
            coarse = min((difference(shot, sw, sh, ref, x, y), x, y)
                         for y in range(0, sh // 2, B) for x in range(0, sw // 2, B))
            best = min((difference(shot, sw, sh, ref, x, y), x, y)
                       for y in range(max(0, coarse[2] - B), coarse[2] + B + 1)
                       for x in range(max(0, coarse[1] - B), coarse[1] + B + 1))
            if best[0] < TOLERANCE:
                break
        d, x, y = best
        print("page 1 found at %d,%d of the screen, mean grey difference %.2f" % (x, y, d))
        if d >= TOLERANCE:
            subprocess.run(["import", "-window", "root", os.path.join(work, "screen.png")])
            print("the screen does not show the page (screen.png holds what it shows)")
            return 1
        # The match is the page's content, not a plain area: a few blocks
        # off, the same place no longer matches.
        off = difference(shot, sw, sh, ref, x + 3 * B, y + 2 * B)
        print("three blocks off: %.2f" % off)
        if off < 3 * d or off < 8:
            print("the match does not depend on the page's content")
            return 1
        return 0
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        viewer.wait()


if __name__ == "__main__":
    sys.exit(main())
