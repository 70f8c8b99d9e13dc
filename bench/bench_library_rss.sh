#!/usr/bin/env bash
# The editor's memory with a patch library of a million patches against its
# memory without one: the real program in a real window (its own X server),
# the library screen opened and paged through, words typed, near the start
# and after a jump to the end of the list; then the peak resident memory
# (VmHWM) of each run. Goal: with the library at most 30 MB above without.
#
#   bench/bench_library_rss.sh [BUILD_DIR] [LIBRARY]
#
# LIBRARY (default /tmp/tw-bench-library.sqlite) is made by
# bench_library_screen when it is not there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TW_BUILD_DIR:-$root/build}}
lib=${2:-/tmp/tw-bench-library.sqlite}
build=$(cd "$build" && pwd)
prog=$build/tonewright
[ -x "$prog" ] || { echo "no $prog: build first" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
[ -e "$lib" ] || "$build/bench_library_screen" "$lib" >/dev/null

source "$root/bench/private_display.sh"

# One run: the options, then the keys typed into the window a group at a
# time; prints the peak resident memory in KiB.
run() {
  cd "$work"
  "$prog" --midi sim --printer none "$@" >"$work/out" 2>"$work/err" &
  ppid_=$!
  win=$(x timeout 20 xdotool search --sync --limit 1 --name '^TONEWRIGHT') ||
    { echo "the window did not appear" >&2; cat "$work/err" >&2; exit 1; }
  x xdotool key --window "$win" space
  sleep 2
  x xdotool key --window "$win" shift+F2
  sleep 1
  for _ in $(seq 30); do x xdotool key --window "$win" Next; done
  for ch in b r a s s; do x xdotool key --window "$win" $ch; done
  for _ in $(seq 10); do x xdotool key --window "$win" Next; done
  for _ in 1 2 3 4 5; do x xdotool key --window "$win" BackSpace; done
  for _ in $(seq 200); do x xdotool key --window "$win" Down; done
  x xdotool key --window "$win" Return
  sleep 2
  awk '/VmHWM/ {print $2}' "/proc/$ppid_/status"
  x xdotool key --window "$win" F1
  wait "$ppid_" || true
  ppid_=""
}

without=$(run --no-library)
with=$(run --library "$lib")
count=$(sqlite3 "$lib" 'select count(*) from patch' 2>/dev/null || echo "?")
awk -v a="$without" -v b="$with" -v n="$count" 'BEGIN {
  printf "peak memory without a library: %.1f MiB\n", a / 1024
  printf "peak memory with %s patches:   %.1f MiB (%+.1f MiB)\n", n, b / 1024, (b - a) / 1024
  ok = (b - a) <= 30 * 1000
  printf "goal: at most 30 MB more: %s\n", ok ? "met" : "NOT met"
  exit ok ? 0 : 1 }'
