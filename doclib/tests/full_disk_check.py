#!/usr/bin/env python3
"""Every write path of the document library on a nearly full disk.

A small tmpfs is mounted (root only; skipped with a message otherwise) and
filled to several levels before each write path runs. A write that fails
must say so, leave every original byte-identical and leave no other file; a
write that succeeds must leave documents that open; the process must never
end by itself.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TOOL = os.path.join(os.environ["QUIRE_TEST_DIR"], "full_disk_tool.exe")
RUN = os.environ["QUIRE_WINE_RUN"]

# Free space left before the write, in KiB ("None": no filler at all).
LEVELS = [0, 8, 32, 96, None]

# name: (originals (file, pages), arguments after the path name, outputs,
# outputs that may stay after a failure and must then open: a document the
# caller created stays what Create made of it)
PATHS = {
    "summary": ([("a.quire", 3)], ["a.quire"], [], []),
    "close": ([("a.quire", 3)], ["a.quire"], [], []),
    "append": ([("a.quire", 3), ("b.quire", 3)], ["a.quire", "b.quire"], [], []),
    "poptop": ([("a.quire", 3)], ["a.quire", "top.quire"], ["top.quire"], []),
    "unstack": ([("a.quire", 3)], ["a.quire"], ["a1.quire", "a2.quire", "a3.quire"], []),
    "move": ([("a.quire", 3)], ["a.quire"], [], []),
    "remove": ([("a.quire", 3)], ["a.quire"], [], []),
    "copy": ([("a.quire", 3), ("b.quire", 2)], ["a.quire", "b.quire"], [], []),
    "build": ([], ["new.quire"], ["new.quire"], ["new.quire"]),
}


def win(path):
    return "Z:" + path.replace("/", "\\")


class Run:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def tool(*args, cwd):
    # Output through files: Wine's background services may inherit the
    # handles and would keep a pipe open.
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        try:
            code = subprocess.run([RUN, TOOL] + list(args), cwd=cwd, stdout=out, stderr=err,
                                  timeout=60, stdin=subprocess.DEVNULL).returncode
        except subprocess.TimeoutExpired:
            return None, Run("hang", "", "no answer within 60 s")
        out.seek(0)
        err.seek(0)
        p = Run(code, out.read(), err.read())
    for line in p.stdout.splitlines():
        if line.startswith("RESULT "):
            return int(line.split()[1]), p
    return None, p


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def free_bytes(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize


def fill(disk, leave_kib):
    """Leaves about leave_kib KiB free on the disk."""
    filler = os.path.join(disk, "filler")
    want = free_bytes(disk) - leave_kib * 1024
    with open(filler, "wb") as f:
        chunk = b"\0" * 65536
        while want > 0:
            try:
                f.write(chunk[:min(want, len(chunk))])
                f.flush()
            except OSError:
                break
            want -= min(want, len(chunk))
    return filler


def main():
    if os.geteuid() != 0:
        print("skipped: mounting the small disk needs root")
        return SKIP
    disk = tempfile.mkdtemp(prefix="quire-fulldisk-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1536k", "tmpfs", disk],
                      capture_output=True).returncode != 0:
        os.rmdir(disk)
        print("skipped: cannot mount a tmpfs here")
        return SKIP
    stage = tempfile.mkdtemp(prefix="quire-fulldisk-stage-")
    failures, runs, refused = [], 0, 0
    try:
        # The originals, made once on an ordinary disk.
        for name, pages in {("a.quire", 3), ("b.quire", 3)}:
            code, p = tool("make", win(os.path.join(stage, name)), str(pages), cwd=stage)
            if code != 0:
                print("cannot make", name, p.stdout, p.stderr)
                return 1
        shutil.copyfile(os.path.join(stage, "b.quire"), os.path.join(stage, "b2.quire"))
        for path, (originals, args, outputs, kept) in PATHS.items():
            for level in LEVELS:
                for f in os.listdir(disk):
                    os.remove(os.path.join(disk, f))
                for name, pages in originals:
                    src = "b2.quire" if (path == "copy" and name == "b.quire") else name
                    shutil.copyfile(os.path.join(stage, src), os.path.join(disk, name))
                before = {name: digest(os.path.join(disk, name)) for name, _ in originals}
                if level is not None:
                    fill(disk, level)
                code, p = tool(path, *[win(os.path.join(disk, a)) for a in args], cwd=stage)
                runs += 1
                what = "%s with %s KiB free" % (path, "plenty" if level is None else level)
                if code is None:
                    failures.append("%s: the process ended without an answer (exit %s) %s"
                                    % (what, p.returncode, p.stderr.strip()[-300:]))
                    continue
                present = set(os.listdir(disk)) - {"filler"}
                if os.path.exists(os.path.join(disk, "filler")):
                    os.remove(os.path.join(disk, "filler"))
                if code != 0:
                    refused += 1
                    for name, _ in originals:
                        if not os.path.exists(os.path.join(disk, name)):
                            failures.append("%s: answered %d but %s is gone" % (what, code, name))
                        elif digest(os.path.join(disk, name)) != before[name]:
                            failures.append("%s: answered %d but %s changed" % (what, code, name))
                    extra = present - {n for n, _ in originals} - set(kept)
                    if extra:
                        failures.append("%s: answered %d and left %s" % (what, code, sorted(extra)))
                    for name in sorted(present & set(kept)):
                        c, q = tool("check", win(os.path.join(disk, name)), cwd=stage)
                        if c != 0:
                            failures.append("%s: answered %d and left %s unreadable (%s)"
                                            % (what, code, name, c))
                else:
                    extra = present - {n for n, _ in originals} - set(outputs)
                    if extra:
                        failures.append("%s: succeeded and left %s" % (what, sorted(extra)))
                    for name in sorted(present):
                        c, q = tool("check", win(os.path.join(disk, name)), cwd=stage)
                        if c != 0:
                            failures.append("%s: succeeded but %s does not read (%s)"
                                            % (what, name, c))
                    if level is None:
                        for name in outputs:
                            if name not in present:
                                failures.append("%s: succeeded without %s" % (what, name))
    finally:
        subprocess.run(["umount", disk])
        os.rmdir(disk)
        shutil.rmtree(stage, ignore_errors=True)
    print("%d write runs, %d refused on a full disk" % (runs, refused))
    for f in failures:
        print("FAIL", f)
    print("%d passed, %d failed" % (runs - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
