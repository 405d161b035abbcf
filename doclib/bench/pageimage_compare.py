#!/usr/bin/python3
"""Runs the page-image benchmark and the reference codecs on the same planes
side by side, and prints the figures with the targets.

usage: pageimage_compare.py BUILD_DIR   (after scripts/test has prepared BUILD_DIR)

Targets: our JBIG encode and decode of the 5-bit luminance within 1.5 x
pbmtojbg and jbgtopbm on the same planes; the whole SaveDIB within 2 x the
sum of the reference codecs on the same planes (pbmtojbg on the luminance,
cjpeg on both colour-difference planes and the thumbnail); the writer's
working memory beyond the codings a few rows (the "rest" of save-peak also
holds the codecs' own buffers).
"""
import os
import re
import subprocess
import sys
import tempfile
import time


def best_of(cmd, runs=3):
    best = None
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        t = time.perf_counter() - t0
        best = t if best is None else min(best, t)
    return best * 1000


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    wine = os.path.join(build, "wine-run")
    bench = os.path.join(build, "bench", "pageimage_bench.exe")
    work = tempfile.mkdtemp(prefix="pageimage")
    out = subprocess.run([wine, bench, "--planes", work], check=True, capture_output=True,
                         text=True, stdin=subprocess.DEVNULL).stdout
    print(out, end="")
    ms = {m.group(1): float(m.group(2)) for m in re.finditer(r"^(\S+)\s+([\d.]+) ms", out, re.M)}

    y = os.path.join(work, "y.pgm")
    jbg = os.path.join(work, "y_ref.jbg")
    ref_enc = best_of(["/usr/bin/pbmtojbg", "-q", y, jbg])
    ref_dec = best_of(["/usr/bin/jbgtopbm", jbg, os.path.join(work, "y_ref.pgm")])
    jpeg = 0.0
    for plane, args in [("pb.pgm", ["-grayscale", "-quality", "88"]),
                        ("pr.pgm", ["-grayscale", "-quality", "88"]),
                        ("thumb.ppm", ["-quality", "61"])]:
        jpeg += best_of(["/usr/bin/cjpeg"] + args + ["-outfile", os.path.join(work, plane + ".jpg"),
                                                     os.path.join(work, plane)])
    print()
    print("%-18s %10s %10s %8s %s" % ("", "ours ms", "ref ms", "ratio", "target"))
    rows = [("jbig encode", ms.get("jbig-encode", 0), ref_enc, 1.5),
            ("jbig decode", ms.get("jbig-decode", 0), ref_dec, 1.5),
            ("whole save", ms.get("save", 0), ref_enc + jpeg, 2.0)]
    for name, ours, ref, target in rows:
        ratio = ours / ref if ref else 0
        print("%-18s %10.1f %10.1f %8.2f <= %.1f %s" % (name, ours, ref, ratio, target,
                                                        "ok" if ratio <= target else "MISSED"))
    print("(reference times include process start; ours run inside one process, under Wine)")


if __name__ == "__main__":
    main()
