#!/usr/bin/python3
"""Embeds a document of the OLE test server with the test container's
command and checks the compound file with outside readers: olefile and
gsf must find the object's storage with its class, the server's own
"Contents" stream, the platform's "\\1Ole" stream and a cached metafile
presentation; reloaded, the container draws it from that cache.

usage: check_embedding.py OLECONTAINER_EXE
"""
import os
import subprocess
import sys

import olefile

CLSID = "D03E818F-3273-429F-91FF-4B61D563CBC9"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    tool = sys.argv[1]
    run = os.environ["QUIRE_WINE_RUN"]
    path = "embedded.stg"
    if os.path.exists(path):
        os.remove(path)
    r = subprocess.run([run, tool, "embed", "Quire.OleTest.Document", win_path(path)],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, "embed: exit %d %s" % (r.returncode, r.stderr.strip()))
    if not os.path.exists(path):
        return
    ole = olefile.OleFileIO(path)
    check(ole.exists("Object"), "no Object storage")
    check(ole.getclsid("Object").upper() == CLSID, "Object's class: %s" % ole.getclsid("Object"))
    for stream in ("Object/Contents", "Object/\x01Ole", "Object/\x02OlePres000"):
        check(ole.exists(stream), "no stream %r" % stream)
    if ole.exists("Object/Contents"):
        # A CString ("hello", one length byte) and the fill colour.
        data = ole.openstream("Object/Contents").read()
        check(data[:6] == b"\x05hello", "Contents: %r" % data[:6])
    if ole.exists("Object/\x02OlePres000"):
        data = ole.openstream("Object/\x02OlePres000").read()
        # A metafile presentation of the content aspect, with its data.
        check(len(data) > 40, "presentation of %d bytes" % len(data))
    ole.close()

    r = subprocess.run(["gsf", "list", path], capture_output=True, text=True, timeout=60)
    check(r.returncode == 0 and "OlePres000" in r.stdout
          and "Object/Contents" in r.stdout, "gsf list: %s" % r.stdout)

    r = subprocess.run([run, tool, "draw", win_path(path)], stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, "draw: exit %d %s" % (r.returncode, r.stderr.strip()))
    words = r.stdout.split()
    check(len(words) >= 4 and words[1] == words[3],
          "draw: the cached drawing should cover the object: %s" % r.stdout.strip())


main()
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
