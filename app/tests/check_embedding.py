#!/usr/bin/python3
"""Reads what the cross-process embedding test left (embedded.stg) with
olefile: the object's storage carries the viewer's class, and its
"Contents" stream is itself the Quire document, a compound file holding
the same streams as the sample it was made from.

usage: check_embedding.py EMBEDDED_STG SAMPLE_QUIRE
"""
import io
import sys

import olefile

CLSID = "6F1E4A52-3B7C-4D2A-9E51-2C8B7A0D4F13"


def entries(ole):
    # Streams only: a save may leave an empty storage the sample lacks.
    return sorted("/".join(e) for e in ole.listdir(streams=True, storages=False))


def main():
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)
            print("FAIL:", what)

    ole = olefile.OleFileIO(sys.argv[1])
    check(ole.exists("Object"), "no Object storage")
    check(ole.getclsid("Object").upper() == CLSID, "Object's class: %s" % ole.getclsid("Object"))
    data = ole.openstream("Object/Contents").read() if ole.exists("Object/Contents") else b""
    ole.close()
    check(olefile.isOleFile(io.BytesIO(data)), "Contents is no compound file (%d bytes)" % len(data))
    if failures:
        return 1
    inner = olefile.OleFileIO(io.BytesIO(data))
    sample = olefile.OleFileIO(sys.argv[2])
    check(entries(inner) == entries(sample),
          "entries differ: %s" % sorted(set(entries(inner)) ^ set(entries(sample))))
    inner.close()
    sample.close()
    print("ok" if not failures else "%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
