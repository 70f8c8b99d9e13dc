#!/usr/bin/env bash
# The import of 1,000 bank files of 128 patches each (128,000 distinct
# patches) into a new library, and again into the same library (all already
# there), beside bench/library_baseline.c: the least a program does to put
# the same rows into the same kind of tables with prepared statements in one
# transaction. Goal: each import within twice the baseline's time.
#
#   bench/bench_library_import.sh [BUILD_DIR] [FILES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TW_BUILD_DIR:-$root/build}}
files=${2:-1000}
[ -x "$build/tonewright" ] || { echo "no $build/tonewright: build first" >&2; exit 1; }
work=$(mktemp -d /tmp/tw-bench-import.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/banks"
python3 - "$work/banks" "$files" <<'PY'
import sys
out, n = sys.argv[1], int(sys.argv[2])
for f in range(n):
    data = bytearray()
    for s in range(128):
        body = [f & 0x7F, (f >> 7) & 0x7F, s] + [(f * 7 + s * 3 + k) & 0x7F for k in range(13)] + [0x51, 0x18]
        data += bytes([0xF0, 0x41, 0x30, 0x00, s] + body + [0xF7])
    open(f"{out}/bank{f:05d}.syx", "wb").write(data)
PY
cc -O2 -o "$work/library_baseline" "$root/bench/library_baseline.c" -lsqlite3

seconds() { # the wall time of a command, in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
list=("$work"/banks/*.syx)
b1=$(seconds "$work/library_baseline" "$work/baseline.sqlite" "${list[@]}")
b2=$(seconds "$work/library_baseline" "$work/baseline.sqlite" "${list[@]}")
i1=$(seconds env TONEWRIGHT_LIBRARY="$work/library.sqlite" "$build/tonewright" import "$work/banks")
i2=$(seconds env TONEWRIGHT_LIBRARY="$work/library.sqlite" "$build/tonewright" import "$work/banks")
TONEWRIGHT_LIBRARY="$work/library.sqlite" "$build/tonewright" import "$work/banks" | tail -1
printf "%-34s %8s %8s %6s\n" "run ($files files)" "import" "baseline" "ratio"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf "%-34s %7.2fs %7.2fs %5.2fx\n" "new library" "$i1" "$b1" "$(ratio "$i1" "$b1")"
printf "%-34s %7.2fs %7.2fs %5.2fx\n" "again (all already there)" "$i2" "$b2" "$(ratio "$i2" "$b2")"
