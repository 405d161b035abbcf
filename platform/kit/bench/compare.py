#!/usr/bin/python3
"""Runs the bitmap benchmark and ImageMagick's single-threaded resize of the
same page side by side, and prints the figures with the targets.

usage: compare.py BUILD_DIR      (after scripts/test has prepared BUILD_DIR)

Targets: one-pass operations within 3 x the plain loop; ScaleImage to half
size within 2 x ImageMagick's triangle-filter resize; peak memory at most two
copies of the page (the table's last column; about 0.04 is the program).
"""
import os
import re
import subprocess
import sys
import tempfile
import time

CONVERT = "/usr/bin/convert"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    wine = os.path.join(build, "wine-run")
    bench = os.path.join(build, "bench", "dibbench.exe")
    work = tempfile.mkdtemp(prefix="dibbench")
    page = os.path.join(work, "page.bmp")
    subprocess.run([wine, bench, "--write", page], check=True, stdin=subprocess.DEVNULL)

    out = subprocess.run([wine, bench], check=True, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL).stdout
    print(out, end="")
    ms = {m.group(1): float(m.group(2)) for m in re.finditer(r"^(\S+)\s+([\d.]+) ms", out, re.M)}
    copies = {m.group(1): float(m.group(2)) for m in re.finditer(r"^(\S+)\s+[\d.]+ ms\s+([\d.]+)", out, re.M)}

    def magick(*args):
        best = None
        for _ in range(3):
            t0 = time.perf_counter()
            subprocess.run([CONVERT, "-limit", "thread", "1", page, *args,
                            os.path.join(work, "out.bmp")], check=True)
            t = (time.perf_counter() - t0) * 1000
            best = t if best is None else min(best, t)
        return best

    im_resize = magick("-filter", "Triangle", "-resize", "50%")
    im_copy = magick()
    print("ImageMagick resize 50%% (triangle, 1 thread): %.1f ms, of which reading and "
          "writing the files alone: %.1f ms" % (im_resize, im_copy))

    plain = ms.get("plain-loop", 0)
    print("\ntarget checks:")
    for op in ("enhance-display", "enhance-print", "rotate-90", "rotate-180",
               "flip-horizontal", "flip-vertical", "crop"):
        if op in ms and plain:
            r = ms[op] / plain
            print("  %-16s %5.2f x plain loop  %s" % (op, r, "ok" if r <= 3 else "OVER"))
    if "scale-half" in ms:
        r = ms["scale-half"] / im_resize
        r_net = ms["scale-half"] / max(im_resize - im_copy, 1e-3)
        print("  %-16s %5.2f x ImageMagick (%.2f x its resize alone)  %s"
              % ("scale-half", r, r_net, "ok" if r <= 2 else "OVER"))
    worst = max(copies.values()) if copies else 0
    print("  peak memory      %.2f copies of the page at most  %s"
          % (worst, "ok" if worst <= 2.1 else "OVER"))


if __name__ == "__main__":
    main()
