#!/bin/sh
# Runs the crvImgProc benchmark under the build tree's Wine prefix and
# ImageMagick's single-threaded -distort (bilinear, no filter) on the same
# page, and prints both.
#   imgproc/bench/compare.sh [build dir]    (default: build)
#   REPS=n   runs per operation (best is kept; default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
REPS=${REPS:-3}
BENCH="$BUILD_DIR/bench/imgproc_bench.exe"
[ -x "$BUILD_DIR/wine-run" ] && [ -f "$BENCH" ] || {
  echo "build imgproc_bench in $BUILD_DIR first" >&2; exit 1; }
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=convert

WORK=$(mktemp -d)
export WINEPREFIX="$BUILD_DIR/wineprefix" WINEARCH=win32 WINEDEBUG=-all
"$ROOT/tools/wine-prefix" "$WINEPREFIX"
# A persistent server for this prefix only, stopped by its own pid.
wineserver -f -p &
SERVER_PID=$!
cleanup() {
  wineserver -k 2>/dev/null || kill "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
# The prefix's services start now, detached: started by the benchmark they
# would hold its output open.
wine wineboot </dev/null >/dev/null 2>&1

echo "== crvImgProc under Wine (single thread)"
"$BUILD_DIR/wine-run" "$BENCH" --reps "$REPS" --write "$(echo "Z:$WORK/page.bmp" | tr / '\\')" </dev/null

echo
echo "== ImageMagick $("$CONVERT" -version | sed -n '1s/^Version: ImageMagick \([^ ]*\).*/\1/p'), -limit thread 1, -interpolate bilinear -filter point"
"$CONVERT" "$WORK/page.bmp" "$WORK/page.mpc"   # decoded once, so reading costs nothing below
best() {  # best wall time of REPS runs of the given convert arguments, in ms
  b=""
  i=0
  while [ $i -lt "$REPS" ]; do
    t0=$(date +%s%N)
    "$CONVERT" -limit thread 1 "$WORK/page.mpc" "$@" "$WORK/out.mpc"
    t=$(( ($(date +%s%N) - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    i=$((i + 1))
  done
  echo "$b"
}
base=$(best)
printf '%-34s %9s ms\n' "read + write (baseline)" "$base"
for d in "SRT 10" "Barrel 0.2,0,0" "Polar 0" "Arc 60"; do
  t=$(best -virtual-pixel edge -interpolate bilinear -filter point -distort ${d%% *} "${d#* }")
  printf '%-34s %9s ms  (%s ms without read + write)\n' "-distort $d" "$t" "$((t - base))"
done
t=$(best -virtual-pixel edge -interpolate bilinear -wave 15x240)
printf '%-34s %9s ms  (%s ms without read + write)\n' "-wave 15x240" "$t" "$((t - base))"
