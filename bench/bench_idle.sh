#!/usr/bin/env bash
# The idle cost of the real program in a real window: CPU seconds a second and
# wakeups a second (context switches of all threads) while the patch screen
# waits for the synthesizer, peak memory, and the time from start to the first
# presented frame. Runs its own X server.
#
#   bench/bench_idle.sh [BUILD_DIR] [SECONDS] [-- more tonewright options]
#
# Goals for the idle program: at most 0.002 CPU s/s and 5 wakeups/s.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TW_BUILD_DIR:-$root/build}}
secs=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
[ "${1:-}" = "--" ] && shift
extra=("$@")
prog=$build/tonewright
[ -x "$prog" ] || { echo "no $prog: build first" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

source "$root/bench/private_display.sh"

cd "$work"
# SIGINT stays at its default even when this script runs in the background.
# A library of the run's own, where the owner's default one would be.
perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' env TW_TRACE_FIRST_FRAME=1 TONEWRIGHT_LIBRARY="$work/library.sqlite" \
  "$prog" --midi sim --printer none "${extra[@]}" >"$work/out" 2>"$work/err" &
ppid_=$!
win=$(x timeout 20 xdotool search --sync --limit 1 --name '^TONEWRIGHT') ||
  { echo "the window did not appear" >&2; cat "$work/err" >&2; exit 1; }
x xdotool key --window "$win" space # past the intro to the patch screen
sleep 2

tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$ppid_/stat"; }
switches() { cat /proc/$ppid_/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s}'; }
c0=$(cpu); s0=$(switches); t0=$(date +%s.%N)
sleep "$secs"
c1=$(cpu); s1=$(switches); t1=$(date +%s.%N)
el=$(echo "$t1 - $t0" | bc -l)
cpu_rate=$(echo "($c1 - $c0) / $tick / $el" | bc -l)
wake_rate=$(echo "($s1 - $s0) / $el" | bc -l)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$ppid_/status")
threads=$(ls "/proc/$ppid_/task" | wc -l)
first=$(sed -n 's/.*first frame presented \([0-9.]*\) ms.*/\1/p' "$work/err")

# F1 ends the program; the key's release may find the window gone already.
status=timeout
for _ in 1 2 3 4 5; do
  kill -0 "$ppid_" 2>/dev/null || break
  xdotool key --window "$win" F1 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.05; done
done
if ! kill -0 "$ppid_" 2>/dev/null; then wait "$ppid_" && status=0 || status=$?; fi
ppid_=""

printf '%-40s %14s %12s\n' "idle over ${secs} s (tonewright --midi sim)" value goal
printf '%-40s %14.5f %12s\n' "CPU seconds per second" "$cpu_rate" "<= 0.002"
printf '%-40s %14.2f %12s\n' "wakeups per second (all threads)" "$wake_rate" "<= 5"
printf '%-40s %14s %12s\n' "peak memory (VmHWM)" "$((hwm / 1024)) MiB" ""
printf '%-40s %14s %12s\n' "threads" "$threads" ""
printf '%-40s %14s %12s\n' "start to first presented frame" "${first:-?} ms" ""
printf '%-40s %14s %12s\n' "exit status after F1" "$status" "0"
