#!/usr/bin/env bash
# The import of 1,000 bank files of 128 patches each (128,000 distinct
# patches) into a new library, and again into the same library (all already
# there), beside bench/library_baseline.c, its floor: the least a program
# does to put the same rows into the same tables with prepared statements in
# one transaction. Both on one core (BENCH_CORE, default the last), in turn,
# BENCH_ROUNDS times (default 5); the medians are compared. Goal: each import
# within twice the floor's time (exit status 0 when met), each file landing
# whole or not at all.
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
cc -O2 -Wall -Werror -o "$work/library_baseline" "$root/bench/library_baseline.c" -lsqlite3
"$work/library_baseline" "$work/check.sqlite" "$work"/banks/bank00000.syx # it runs, or the bench ends here

seconds() { # the wall time of a command, in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
median() { printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Both on one core, the same one, side by side: each round the floor, then
# the import, each into a library of its own made new, then again into it.
core=${BENCH_CORE:-$(( $(nproc) - 1 ))}
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$core")
rounds=${BENCH_ROUNDS:-5}
list=("$work"/banks/*.syx)
b1s=() b2s=() i1s=() i2s=()
for r in $(seq "$rounds"); do
  rm -f "$work"/baseline.sqlite* "$work"/library.sqlite*
  b1s+=("$(seconds "${pin[@]}" "$work/library_baseline" "$work/baseline.sqlite" "${list[@]}")")
  i1s+=("$(seconds "${pin[@]}" env TONEWRIGHT_LIBRARY="$work/library.sqlite" "$build/tonewright" import "$work/banks")")
  b2s+=("$(seconds "${pin[@]}" "$work/library_baseline" "$work/baseline.sqlite" "${list[@]}")")
  i2s+=("$(seconds "${pin[@]}" env TONEWRIGHT_LIBRARY="$work/library.sqlite" "$build/tonewright" import "$work/banks")")
done
TONEWRIGHT_LIBRARY="$work/library.sqlite" "$build/tonewright" import "$work/banks" | tail -1
b1=$(median "${b1s[@]}") b2=$(median "${b2s[@]}") i1=$(median "${i1s[@]}") i2=$(median "${i2s[@]}")
echo "medians of $rounds rounds on core $core (import: ${i1s[*]} / ${i2s[*]}; floor: ${b1s[*]} / ${b2s[*]})"
printf "%-34s %8s %8s %6s\n" "run ($files files)" "import" "floor" "ratio"
printf "%-34s %7.2fs %7.2fs %5.2fx\n" "new library" "$i1" "$b1" "$(ratio "$i1" "$b1")"
printf "%-34s %7.2fs %7.2fs %5.2fx\n" "again (all already there)" "$i2" "$b2" "$(ratio "$i2" "$b2")"
# Goal: each import within twice the floor.
awk -v a="$(ratio "$i1" "$b1")" -v b="$(ratio "$i2" "$b2")" 'BEGIN { exit !(a <= 2 && b <= 2) }'
