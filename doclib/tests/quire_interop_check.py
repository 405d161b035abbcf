#!/usr/bin/python3
"""Checks Quire documents against tools no one here wrote.

1. The document quire_interop_test wrote opens in olefile and in `gsf`, with
   exactly the container's storage and stream names; the summary shows what
   was written; the hub and page streams are gzip members of UTF-16LE XML.
2. Documents made here with `gsf createole` (gzip members from Python's
   gzip module) open in the container and read back; damaged ones give the
   container's codes.

usage: quire_interop_check.py SCRATCH_DIR TEST_EXE
"""
import datetime
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import olefile

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def utf16_xml(root_tag, body):
    text = '<?xml version="1.0"?>\r\n<%s>%s</%s>\r\n' % (root_tag, body, root_tag)
    return text.encode("utf-16-le")


def parse_stream(data, what):
    try:
        xml = gzip.decompress(data)
    except Exception as e:  # noqa: BLE001 - report any failure
        check(False, "%s: not gzip (%s)" % (what, e))
        return None
    check(not xml.startswith(b"\xff\xfe"), what + ": no byte-order mark")
    try:
        return ET.fromstring(xml.decode("utf-16-le"))
    except Exception as e:  # noqa: BLE001
        check(False, "%s: XML does not parse (%s)" % (what, e))
        return None


def check_written(path):
    check(olefile.isOleFile(path), "olefile takes it for a compound file")
    ole = olefile.OleFileIO(path)
    names = sorted("/".join(p) for p in ole.listdir(streams=True, storages=True))
    expected = sorted(["\x05SummaryInformation", "HUB"] + [
        n % page for page in (1, 2) for n in (
            "PAGE%04d", "PAGE%04d/NLM", "PAGE%04d/LineArt0.zip", "PAGE%04d/IMAGE",
            "PAGE%04d/IMAGE/Y.JBG", "PAGE%04d/IMAGE/LUT", "PAGE%04d/IMAGE/LUT/BGLUT")])
    check(names == expected, "element names: %r" % names)
    check(ole.get_type("PAGE0001") == olefile.STGTY_STORAGE, "PAGE0001 is a storage")
    check(ole.get_type("PAGE0001/IMAGE/LUT") == olefile.STGTY_STORAGE, "LUT is a storage")
    check(len(ole.openstream("PAGE0002/IMAGE/LUT/BGLUT").read()) == 257, "BGLUT size")

    meta = ole.get_metadata()
    check(meta.title == b"Interop title", "title %r" % meta.title)
    check(meta.author == b"Interop author", "author %r" % meta.author)
    check(meta.subject == b"Checked by other tools", "subject %r" % meta.subject)
    check(meta.num_pages == 2, "page count %r" % meta.num_pages)
    check(meta.create_time == datetime.datetime(2020, 2, 3, 4, 5, 6),
          "creation time %r" % meta.create_time)
    check(isinstance(meta.last_saved_time, datetime.datetime)
          and meta.last_saved_time.year >= 2020, "save time %r" % meta.last_saved_time)
    check(meta.creating_application == b"QuireviewD", "appname %r" % meta.creating_application)
    check(meta.codepage == 1252, "code page %r" % meta.codepage)

    hub = parse_stream(ole.openstream("HUB").read(), "HUB")
    if hub is not None:
        check(hub.tag == "TESSARY", "hub element %s" % hub.tag)
        pages = [r.find("OPTIONS/VALUE").text for r in hub.findall("MEDIAADAPTOR")]
        check(pages == ["1", "2"], "hub records %r" % pages)
    for page in (1, 2):
        tree = parse_stream(ole.openstream("PAGE%04d/NLM" % page).read(), "NLM %d" % page)
        if tree is not None:
            check(tree.tag == "NETLEAF", "page element %s" % tree.tag)
            check(tree.find("TEXT").text == "Text of page %d" % page, "page text")
            check(tree.find("TEXT").get("X") == str(page * 10), "attribute")
            check(tree.find("REGION").text == "caf\xe9 & <more>", "entities and code page")
    ole.close()

    listing = run(["gsf", "list", path])
    for name in ("HUB", "\x05SummaryInformation", "PAGE0001/NLM", "PAGE0002/IMAGE/LUT/BGLUT",
                 "PAGE0001/IMAGE/Y.JBG"):
        check(name in listing, "gsf list shows %r" % name)
    props = run(["gsf", "listprops", path])
    for prop in ("dc:title", "dc:creator", "gsf:page-count", "meta:creation-date"):
        check(prop in props, "gsf listprops shows %s" % prop)
    shown = run(["gsf", "props", path, "dc:title", "dc:creator", "gsf:page-count",
                 "meta:creation-date"])
    check("Interop title" in shown, "gsf props title: %r" % shown)
    check("Interop author" in shown, "gsf props author")
    check("2020-02-03T04:05:06" in shown, "gsf props creation date: %r" % shown)
    check(re.search(r"gsf:page-count:\s*=\s*2\b", shown) is not None,
          "gsf props page count: %r" % shown)


def run(cmd):
    with tempfile.TemporaryFile() as out:
        subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, check=False, timeout=120)
        out.seek(0)
        return out.read().decode("utf-8", "replace")


def summary_stream(pages, title, section_count=1, offset=48, count_override=None):
    """A SummaryInformation property set: code page, title, page count."""
    props = [(1, struct.pack("<IhH", 2, 1252, 0))]
    t = title.encode("cp1252") + b"\0"
    t += b"\0" * (-len(t) % 4)
    props.append((2, struct.pack("<II", 30, len(title) + 1) + t))
    props.append((14, struct.pack("<Ii", 3, pages)))
    count = len(props) if count_override is None else count_override
    table, body = b"", b""
    pos = 8 + 8 * len(props)
    for pid, value in props:
        table += struct.pack("<II", pid, pos + len(body))
        body += value
    section = struct.pack("<II", 8 + len(table) + len(body), count) + table + body
    fmtid = struct.pack("<IHH8B", 0xF29F85E0, 0x4FF9, 0x1068, 0xAB, 0x91, 0x08, 0x00, 0x2B,
                        0x27, 0xB3, 0xD9)
    header = struct.pack("<HHI16sI", 0xFFFE, 0, 0x00020006, b"\0" * 16, section_count)
    return header + fmtid + struct.pack("<I", offset) + section


def make_foreign(folder, name, streams):
    """A compound file made by gsf from a folder of streams."""
    src = os.path.join(folder, name + ".d")
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(src)
    tops = set()
    for rel, data in streams.items():
        full = os.path.join(src, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        tops.add(rel.split("/")[0])
    out = os.path.join(folder, name)
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(["gsf", "createole", out] + sorted(tops), cwd=src, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return out


def read_with_quire(exe, path, folder):
    report = os.path.join(folder, "report.txt")
    if os.path.exists(report):
        os.remove(report)
    env = dict(os.environ)
    env["QUIRE_FOREIGN_FILE"] = "Z:" + path.replace("/", "\\")
    env["QUIRE_FOREIGN_REPORT"] = "Z:" + report.replace("/", "\\")
    with tempfile.TemporaryFile() as log:
        subprocess.run([os.environ["QUIRE_WINE_RUN"], exe,
                        "--gtest_filter=QuireInterop.ReadForeignDocument"],
                       env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                       check=False, timeout=120)
    result = {}
    if os.path.exists(report):
        with open(report, encoding="cp1252") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition(" ")
                result[key] = value
    return result


def check_foreign(exe, folder):
    page = lambda n: gzip.compress(utf16_xml("NETLEAF", "<TEXT>foreign %d</TEXT>" % n))
    records = "".join("<MEDIAADAPTOR>CPageAdaptor<OPTIONS><NAME>PAGE</NAME><VALUE>%d</VALUE>"
                      "</OPTIONS></MEDIAADAPTOR>" % n for n in (1, 2))
    hub = gzip.compress(utf16_xml("TESSARY", records))
    summary = summary_stream(2, "Foreign title")
    good = {"\x05SummaryInformation": summary, "HUB": hub,
            "PAGE0001/NLM": page(1), "PAGE0002/NLM": page(2)}

    path = make_foreign(folder, "foreign.quire", good)
    r = read_with_quire(exe, path, folder)
    check(r.get("load") == "0", "foreign document loads: %r" % r)
    check(r.get("pages") == "2", "foreign page count")
    check(r.get("title") == "Foreign title", "foreign title")
    check(r.get("hub") == "0" and r.get("hubtag") == "TESSARY" and r.get("records") == "2",
          "foreign hub: %r" % r)
    check(r.get("page1") == "0 NETLEAF foreign 1", "foreign page 1: %r" % r.get("page1"))
    check(r.get("page2") == "0 NETLEAF foreign 2", "foreign page 2: %r" % r.get("page2"))
    check(r.get("close") == "0", "foreign close")

    # Two members in one stream read as one.
    xml = utf16_xml("NETLEAF", "<TEXT>two members</TEXT>")
    split = dict(good)
    split["PAGE0001/NLM"] = gzip.compress(xml[:40]) + gzip.compress(xml[40:])
    r = read_with_quire(exe, make_foreign(folder, "members.quire", split), folder)
    check(r.get("page1") == "0 NETLEAF two members", "concatenated members: %r" % r)

    bad_crc = bytearray(hub)
    bad_crc[-6] ^= 0x40
    cases = [
        ("no hub", {k: v for k, v in good.items() if k != "HUB"}, {"load": "0", "hub": "4"}),
        ("hub not gzip", dict(good, HUB=b"\x00\x01garbage" * 20), {"load": "0", "hub": "5"}),
        ("hub bad crc", dict(good, HUB=bytes(bad_crc)), {"load": "0", "hub": "4"}),
        ("hub cut short", dict(good, HUB=hub[:len(hub) - 5]), {"load": "0", "hub": "4"}),
        ("no summary", {k: v for k, v in good.items() if k != "\x05SummaryInformation"},
         {"load": "8"}),
        ("absurd summary counts", dict(good, **{"\x05SummaryInformation":
                                                summary_stream(2, "x", section_count=100000)}),
         {"load": "8"}),
        ("absurd summary offset", dict(good, **{"\x05SummaryInformation":
                                                summary_stream(2, "x", offset=0x7FFFFFF0)}),
         {"load": "8"}),
        ("absurd property count", dict(good, **{"\x05SummaryInformation":
                                                summary_stream(2, "x", count_override=0x3FFFFFFF)}),
         {"load": "8"}),
        ("page count beyond the pages", dict(good, **{"\x05SummaryInformation":
                                                      summary_stream(4000000000 - 2**32, "x")}),
         {"load": "8"}),
    ]
    for what, streams, want in cases:
        path = make_foreign(folder, "bad.quire", streams)
        before = open(path, "rb").read()
        r = read_with_quire(exe, path, folder)
        for key, value in want.items():
            check(r.get(key) == value, "%s: %s is %r, want %s" % (what, key, r.get(key), value))
        check(open(path, "rb").read() == before or r.get("load") == "0",
              "%s: a file that fails to load is not changed" % what)

    files = {"zero.quire": b"", "text.quire": b"not a compound file\n" * 10,
             "cut.quire": open(os.path.join(folder, "foreign.quire"), "rb").read()[:1000]}
    for name, data in files.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        r = read_with_quire(exe, path, folder)
        check(r.get("load") not in (None, "0"), "%s does not load: %r" % (name, r))
        check(open(path, "rb").read() == data, "%s stays as it was" % name)
    r = read_with_quire(exe, os.path.join(folder, "missing.quire"), folder)
    check(r.get("load") == "3", "missing file: %r" % r)


def main():
    scratch, exe = sys.argv[1], sys.argv[2]
    check_written(os.path.join(scratch, "interop.quire"))
    work = os.path.abspath("foreign")
    os.makedirs(work, exist_ok=True)
    check_foreign(exe, work)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all interoperability checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
