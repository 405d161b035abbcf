#!/usr/bin/env python3
"""Runs quire_mutate in batches, one Wine process per batch, and reports
crashes, hangs and peak memory per reader.

  drive.py --tool build/tools/quire_mutate.exe [--readers a,b] [--cases N]
           [--batch N] [--jobs N] [--seconds S] [--first N|random]
           [--findings DIR]
  drive.py --tool ... --replay DIR      every file of DIR through the readers

A batch that crashes or hangs leaves its case file; it is copied to the
findings folder (default: mutation-findings) as READER-INDEX.quire, and the
remaining cases of the batch run in a new process. Exit status 1 when any
case crashed, hung or went past the memory limit.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

READERS = ["container", "summary", "hub", "page", "gzip", "jbig", "jpeg", "lut", "lineart"]


def wine_run():
    run = os.environ.get("QUIRE_WINE_RUN")
    if run:
        return [run]
    return [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build",
                         "wine-run")]


def run_captured(cmd, timeout, cwd=None):
    """Runs cmd with its output in files, not pipes: Wine's background
    services may inherit the handles and would hold a pipe open."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        try:
            code = subprocess.run(cmd, stdout=out, stderr=err, timeout=timeout, cwd=cwd,
                                  stdin=subprocess.DEVNULL).returncode
        except subprocess.TimeoutExpired:
            code = None
        out.seek(0)
        err.seek(0)
        return code, out.read(), err.read()


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_batch(args, seed, work, reader, first, count):
    """Runs cases first..first+count-1; returns (done, findings, peak)."""
    findings, peak, done = [], (0, None), 0
    codes = {}
    start = first
    while start < first + count:
        left = first + count - start
        cmd = wine_run() + [args.tool, "run", win_path(seed), win_path(work), reader,
                            str(start), str(left), str(args.seconds), str(args.megabytes)]
        code, out, err = run_captured(cmd, args.seconds * 3 + left * 2 + 60)
        if code is None:
            err, code = "driver timeout", -1
        last = None
        for line in out.splitlines():
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "CASE":
                last = int(parts[2])
            elif parts[0] == "MEMORY":
                findings.append(("memory", reader, int(parts[2]), int(parts[3])))
            elif parts[0] == "CODES":
                for item in parts[2:]:
                    k, v = item.split(":")
                    codes[k] = codes.get(k, 0) + int(v)
            elif parts[0] == "DONE":
                if int(parts[2]) > peak[0]:
                    peak = (int(parts[2]), int(parts[3]))
        if code == 0 and "DONE" in out:
            ran = sum(1 for line in out.splitlines() if line.startswith("CASE "))
            if ran != left:   # a batch that says it is done must have run its cases
                findings.append(("short", reader, start, ["ran %d of %d cases" % (ran, left)]))
            done += ran
            break
        # Crash or hang: keep the case, go on after it.
        kind = "hang" if ("HANG" in err or code == 3 or err == "driver timeout") else "crash"
        case_file = os.path.join(work, "case-%s-%d.quire" % (reader, start))
        if last is None:
            last = start
        keep = os.path.join(args.findings, "%s-%d.quire" % (reader, last))
        os.makedirs(args.findings, exist_ok=True)
        if os.path.exists(case_file):
            shutil.copyfile(case_file, keep)
        findings.append((kind, reader, last, err.strip().splitlines()[-1:] if err else []))
        done += last - start + 1
        start = last + 1
    return done, findings, peak, codes


def replay(args):
    files = sorted(os.path.join(args.replay, f) for f in os.listdir(args.replay))
    if not files:
        print("no corpus files in", args.replay)
        return 1
    cmd = wine_run() + [args.tool, "replay"] + [win_path(f) for f in files]
    start = time.time()
    code, out, err = run_captured(cmd, 600)
    ok = code == 0 and "DONE" in out
    cases = [l.split(None, 2)[2] for l in out.splitlines() if l.startswith("CASE")]
    print("replayed %d of %d corpus files in %.1f s" % (len(cases), len(files), time.time() - start))
    if not ok:
        print("FAILED on", cases[-1] if cases else "?", err.strip()[-500:])
        print("0 passed, 1 failed")
        return 1
    print("%d passed, 0 failed" % len(files))
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--readers", default=",".join(READERS))
    ap.add_argument("--cases", type=int, default=1000, help="cases per reader")
    ap.add_argument("--batch", type=int, default=500)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seconds", type=int, default=10, help="time limit per case")
    ap.add_argument("--megabytes", type=int, default=512, help="memory limit per case")
    ap.add_argument("--first", default="0", help="first case number, or random")
    ap.add_argument("--findings", default="mutation-findings")
    ap.add_argument("--replay")
    ap.add_argument("--log", help="append one JSON line per finished batch")
    args = ap.parse_args()
    if args.replay:
        return replay(args)
    first = random.randrange(1, 1 << 31) if args.first == "random" else int(args.first)
    readers = [r for r in args.readers.split(",") if r]
    work = tempfile.mkdtemp(prefix="quire-mutate-")
    seed = os.path.join(work, "seed.quire")
    code, _, err = run_captured(wine_run() + [args.tool, "seed", win_path(seed)], 120, cwd=work)
    if code != 0:
        print("cannot make the seed document:", err.strip()[-500:])
        return 2
    start = time.time()
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for reader in readers:
            for b in range(first, first + args.cases, args.batch):
                n = min(args.batch, first + args.cases - b)
                jobs.append((reader, pool.submit(run_batch, args, seed, work, reader, b, n)))
        totals = {r: [0, [], (0, None), {}] for r in readers}
        for reader, job in jobs:
            done, found, peak, codes = job.result()
            if args.log:   # each batch as it ends, so a stopped run still counts
                with open(args.log, "a") as log:
                    log.write(json.dumps({"reader": reader, "done": done, "findings": found,
                                          "peak": peak[0], "codes": codes}) + "\n")
            t = totals[reader]
            t[0] += done
            t[1] += found
            if peak[0] > t[2][0]:
                t[2] = peak
            for k, v in codes.items():
                t[3][k] = t[3].get(k, 0) + v
    shutil.rmtree(work, ignore_errors=True)
    bad = 0
    print("first case %d, %.0f s" % (first, time.time() - start))
    for reader in readers:
        done, found, peak, codes = totals[reader]
        kinds = {k: sum(1 for f in found if f[0] == k) for k in ("crash", "hang", "memory", "short")}
        print("%-9s %7d cases  crashes %d  hangs %d  memory %d  peak %.1f MB (case %s)" % (
            reader, done, kinds["crash"], kinds["hang"], kinds["memory"], peak[0] / 1048576.0,
            peak[1]))
        print("    outcomes:", " ".join("%s=%d" % kv for kv in sorted(codes.items())))
        for f in found:
            print("   ", f)
        bad += len(found)
    total = sum(t[0] for t in totals.values())
    print("%d passed, %d failed" % (total - bad, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
