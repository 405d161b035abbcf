#!/usr/bin/python3
"""Makes a sample document with makesample and checks it with outside tools.

The file must open in olefile with one storage per page, its summary must
show what the tool set, the hub and page streams must be gzip members of
UTF-16LE XML that Python's parser reads, and the page XML must hold exactly
the words the tool painted (its word list), with boxes inside the page, three
fonts, and a picture region where a picture was painted.

usage: check_sample.py MAKESAMPLE_EXE
"""
import gzip
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import olefile

PAGES = 3
PAGE_W, PAGE_H = 12240, 15840
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def parse_stream(data, what):
    try:
        xml = gzip.decompress(data)
    except Exception as e:  # noqa: BLE001 - report any failure
        check(False, "%s: not gzip (%s)" % (what, e))
        return None
    try:
        return ET.fromstring(xml.decode("utf-16-le"))
    except Exception as e:  # noqa: BLE001
        check(False, "%s: XML does not parse (%s)" % (what, e))
        return None


def rect(element):
    r = element.find("RECT")
    if r is None:
        return None
    return [int(r.get(k)) for k in ("X", "Y", "WIDTH", "HEIGHT")]


def check_page(tree, page, expected_words):
    check(tree.tag == "NETLEAF", "page %d element %s" % (page, tree.tag))
    names = [d.findtext("FONT_NAME") for d in tree.findall("FONTTABLE/FONTDEF")]
    # Heading, body and emphasis; the caption's where a picture stands.
    check(len(names) == (4 if page % 3 != 0 else 3) and len(set(names)) == len(names) - 1,
          "page %d fonts %r" % (page, names))
    body = tree.find("PAGE")
    words, outside, boxes = [], [], []
    for div in body.findall("DIV"):
        check(div.get("TYPE") == "3101", "division type %r" % div.attrib)
        d = rect(div)
        for p in div.findall("P"):
            p_rects = p.findall("RECT")
            for line, p_rect in zip(p.findall("LINE"), p_rects):
                pr = [int(p_rect.get(k)) for k in ("X", "Y")]
                lr = rect(line)
                for w in line.findall("WORD"):
                    wr = rect(w)
                    x = d[0] + pr[0] + lr[0] + wr[0]
                    y = d[1] + pr[1] + lr[1] + wr[1]
                    words.append(w.text)
                    boxes.append((w.text, x, y, wr[2], wr[3]))
                    if not (0 <= x and x + wr[2] <= PAGE_W and 0 <= y and y + wr[3] <= PAGE_H
                            and wr[2] > 0 and wr[3] > 0):
                        outside.append((w.text, x, y, wr))
    check(words == expected_words,
          "page %d words differ: %r vs %r" % (page, words[:12], expected_words[:12]))
    check(not outside, "page %d word boxes outside the page: %r" % (page, outside[:3]))
    spans = body.findall("SPANFONT")
    check(any(s.get("BOLD") == "1" for s in spans), "page %d: a bold span" % page)
    if page % 3 != 0:
        pictures = [m for m in body.findall("MEDIAADAPTOR") if m.text == "CMediaAdaptorDIB"]
        check(len(pictures) == 1, "page %d picture regions %d" % (page, len(pictures)))
        check(any(s.get("ITALIC") == "1" and s.get("UNDERLINE") == "1" for s in spans),
              "page %d: the caption's span" % page)
    return boxes


def check_image_streams(ole, storage):
    """The page's luminance plane decodes with jbigkit at the page's size,
    its thumbnail with libjpeg."""
    with open("y.jbg", "wb") as f:
        f.write(ole.openstream(storage + "/IMAGE/Y.JBG").read())
    run = subprocess.run(["jbgtopbm", "y.jbg", "y.pgm"], capture_output=True, timeout=120)
    check(run.returncode == 0, "jbgtopbm: %r" % run.stderr)
    plane = None
    if run.returncode == 0:
        with open("y.pgm", "rb") as f:
            data = f.read()
        header = data.split(maxsplit=4)
        check(header[:3] == [b"P5", b"2550", b"3300"], "luminance plane header %r" % header[:4])
        if header[:3] == [b"P5", b"2550", b"3300"]:
            plane = (int(header[3]), data[len(data) - 2550 * 3300:])
    with open("thumb.jpg", "wb") as f:
        f.write(ole.openstream(storage + "/IMAGE/THUMBNAIL.JPG").read())
    run = subprocess.run(["djpeg", "-pnm", "thumb.jpg"], capture_output=True, timeout=60)
    check(run.returncode == 0 and run.stdout[:2] == b"P6", "djpeg of the thumbnail")
    return plane


def check_ink(plane, boxes):
    """Every word box (document units) holds ink of the scanned page."""
    maxval, pixels = plane
    empty = []
    for text, x, y, w, h in boxes:
        x0, y0 = x * 300 // 1440, y * 300 // 1440
        x1, y1 = (x + w) * 300 // 1440, (y + h) * 300 // 1440
        dark = 0
        for row in range(max(y0, 0), min(y1, 3300)):
            line = pixels[row * 2550 + max(x0, 0):row * 2550 + min(x1, 2550)]
            dark += sum(1 for v in line if v < maxval // 2)
        if dark < 20:
            empty.append(text)
    check(boxes and not empty, "word boxes without ink: %r" % empty[:5])


def main():
    exe = sys.argv[1]
    path = "sample.quire"
    for name in (path, path + ".txt"):
        if os.path.exists(name):
            os.remove(name)
    run = subprocess.run([os.environ["QUIRE_WINE_RUN"], exe, path, str(PAGES), "7"],
                         capture_output=True, text=True, timeout=300)
    check(run.returncode == 0, "makesample: %s %s" % (run.stdout, run.stderr))
    if run.returncode != 0:
        return 1
    with open(path + ".txt", encoding="cp1252") as f:
        expected = [line.split() for line in f.read().split("\n")[:PAGES]]

    check(olefile.isOleFile(path), "olefile takes it for a compound file")
    ole = olefile.OleFileIO(path)
    meta = ole.get_metadata()
    check(meta.title == b"Sample scanned document", "title %r" % meta.title)
    check(meta.author == b"makesample", "author %r" % meta.author)
    check(meta.num_pages == PAGES, "page count %r" % meta.num_pages)
    hub = parse_stream(ole.openstream("HUB").read(), "HUB")
    if hub is not None:
        values = [r.findtext("OPTIONS/VALUE") for r in hub.findall("MEDIAADAPTOR")]
        check(values == [str(p) for p in range(1, PAGES + 1)], "hub records %r" % values)
    for page in range(1, PAGES + 1):
        storage = "PAGE%04d" % page
        for stream in ("NLM", "IMAGE/Y.JBG", "IMAGE/THUMBNAIL.JPG"):
            check(ole.exists(storage + "/" + stream), "%s/%s exists" % (storage, stream))
        if ole.exists(storage + "/IMAGE/THUMBNAIL.JPG"):
            thumb = ole.openstream(storage + "/IMAGE/THUMBNAIL.JPG").read()
            check(thumb[:2] == b"\xff\xd8", "%s thumbnail is JPEG" % storage)
        plane = check_image_streams(ole, storage) if page == 1 else None
        tree = parse_stream(ole.openstream(storage + "/NLM").read(), storage)
        if tree is not None:
            boxes = check_page(tree, page, expected[page - 1])
            if plane is not None:
                check_ink(plane, boxes)
    ole.close()
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
