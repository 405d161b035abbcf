#!/usr/bin/env python3
"""Reads the PostScript that the framework's print loop sent to Wine's
PostScript driver back with Ghostscript: three pages, each with its text
and its frame inside the page."""
import re
import subprocess
import sys

path = sys.argv[1]

text = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                       "-sOutputFile=-", path], check=True, capture_output=True, text=True).stdout
# The driver's embedded fonts name the blank glyph so that it reads back as
# a no-break space.
lines = [" ".join(line.replace("\u00a0", " ").split()) for line in text.splitlines() if line.strip()]
expected = ["Page %d of the text" % n for n in (1, 2, 3)]
if lines != expected:
    sys.exit("text of the pages: %r, expected %r" % (lines, expected))

bbox = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path],
                      check=True, capture_output=True, text=True).stderr
boxes = [tuple(map(int, m.groups()))
         for m in re.finditer(r"^%%BoundingBox: (\d+) (\d+) (\d+) (\d+)", bbox, re.M)]
if len(boxes) != 3:
    sys.exit("pages drawn: %d, expected 3" % len(boxes))
# The frame 100 printer pixels (24 pt at 300 dpi) inside the printable
# area of a letter page, whose margins are 18 pt.
for box in boxes:
    for got, want in zip(box, (42, 42, 570, 750)):
        if abs(got - want) > 2:
            sys.exit("page box %r, expected about (42, 42, 570, 750)" % (box,))
print("3 pages, text and frames as printed")
