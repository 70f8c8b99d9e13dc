#!/usr/bin/env bash
# tonewright capture of all 128 patches from junosim on a pseudo-terminal,
# junosim pressing every patch button back to back at the wire rate
# (press-all: a program change and a 24-byte dump each, 26 bytes of 320
# microseconds, 1.065 s for the 128). Prints, for each run, the time from
# press-all to capture's end (all 128 in, the file written after each) and
# the bank each run wrote.
#
#   bench/bench_capture.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TW_BUILD_DIR:-$root/build}}
runs=${2:-5}
for prog in tonewright junosim; do
  [ -x "$build/$prog" ] || { echo "no $build/$prog: build first" >&2; exit 1; }
done
work=$(mktemp -d /tmp/tw-bench-capture.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# (The tests check a capture against junosim's memory byte for byte; here each
# run's bank is compared with the first's.)
printf '%-4s %-10s %-8s %s\n' run seconds slots bank
for r in $(seq "$runs"); do
  dir=$work/run$r
  mkdir -p "$dir"
  mkfifo "$dir/juno.in" "$dir/capture.in"
  "$build/junosim" --pty --link "$dir/juno" <"$dir/juno.in" >"$dir/juno.out" 2>&1 &
  pids+=($!)
  exec 3>"$dir/juno.in"
  for _ in $(seq 100); do [ -e "$dir/juno" ] && break; sleep 0.05; done
  # A library of the run's own, where the owner's default one would be.
  TONEWRIGHT_LIBRARY="$dir/library.sqlite" \
  "$build/tonewright" capture "$dir/b.syx" --midi "raw:$dir/juno" <"$dir/capture.in" \
    >"$dir/capture.out" 2>"$dir/capture.err" &
  cap=$!
  pids+=($cap)
  exec 4>"$dir/capture.in"
  for _ in $(seq 100); do [ -s "$dir/capture.out" ] && break; sleep 0.02; done
  start=$(date +%s.%N)
  echo press-all >&3
  wait "$cap"
  end=$(date +%s.%N)
  exec 3>&- 4>&-
  slots=$(grep -c ' captured ' "$dir/capture.out" || true)
  size=$(stat -c %s "$dir/b.syx")
  same=first
  [ "$r" -gt 1 ] && { cmp -s "$dir/b.syx" "$work/run1/b.syx" && same="same as run 1" || same=DIFFERENT; }
  printf '%-4s %-10s %-8s %s bytes, %s\n' "$r" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')" "$slots" "$size" "$same"
done
