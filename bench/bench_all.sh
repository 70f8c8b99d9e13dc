#!/usr/bin/env bash
# Runs every benchmark against one build and prints their figures: the idle
# program in a real window (CPU, wakeups, peak memory, start to first frame),
# a message's last byte to its drawing, the wire-rate sweep over raw: and the
# ten-times burst through JACK (on a JACK server of its own), the start-up
# of --version and find beside the sqlite3 shell, the capture
# of all 128 patches at the wire rate, and the window under both streams
# against od, and the program under floods of MIDI input (IDLE_SECONDS a
# stream).
#
#   bench/bench_all.sh [BUILD_DIR] [IDLE_SECONDS]
#
# Use an optimised build (`make build` makes build/, RelWithDebInfo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TW_BUILD_DIR:-$root/build}}
secs=${2:-60}
for prog in tonewright tonewright-devices junosim bench_startup bench_latency bench_stream_raw bench_stream_jack bench_window bench_flood; do
  [ -x "$build/$prog" ] || { echo "no $build/$prog: build first" >&2; exit 1; }
done

jack_pid=""
cleanup() {
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

echo "== idle in a real window, peak memory, start to first frame"
"$root/bench/bench_idle.sh" "$build" "$secs"
echo
echo "== a message's last byte to its drawing"
"$build/bench_latency"
echo
echo "== the window under a sweep at the wire rate and at ten times it, against od"
"$build/bench_window" || true
echo
echo "== wire-rate sweep over raw: (junosim on a pseudo-terminal)"
"$build/bench_stream_raw"
echo
echo "== start-up beside the sqlite3 shell: --version, find on a million patches"
"$root/bench/bench_startup.sh" "$build" || true
echo
echo "== capture of all 128 patches at the wire rate (junosim on a pseudo-terminal)"
"$root/bench/bench_capture.sh" "$build" 5
echo
echo "== floods of MIDI input (endless SysEx, random bytes, parameter changes): peak memory, CPU"
"$build/bench_flood" "$secs"
echo
echo "== ten-times burst through a virtual port on JACK"
if command -v jackd >/dev/null 2>&1; then
  export JACK_DEFAULT_SERVER="tonewright-bench-$$" JACK_NO_AUDIO_RESERVATION=1
  # Buffers of 1024 frames: smaller ones lose System Exclusive messages.
  jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 1024 >/dev/null 2>&1 &
  jack_pid=$!
  jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1
  "$build/bench_stream_jack"
else
  echo "no jackd installed: skipped"
fi
