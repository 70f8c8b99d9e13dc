#!/usr/bin/env bash
# The live editor's sound: its CPU while six voices of the simulated
# Juno-106 sound (six notes held from a MIDI keyboard, junosim on a
# pseudo-terminal standing for it, through --keyboard), then its wake-ups a
# second once the notes are let go and the audio device has paused. The
# sound goes to SDL's file driver writing to /dev/null, which takes a buffer
# every 5.3 ms as a sound card does. Runs its own X server.
#
#   bench/bench_voice_live.sh [BUILD_DIR] [SECONDS]
#
# Goals: at most 5% of one core with six voices; idle as bench_idle.sh (at
# most 5 wake-ups a second) once the device has paused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TW_BUILD_DIR:-$root/build}}
secs=${2:-20}
prog=$build/tonewright
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
source "$root/bench/private_display.sh"
cd "$work"

mkfifo "$work/keys"
"$build/junosim" --pty <"$work/keys" >"$work/junosim.out" 2>"$work/junosim.err" &
jpid=$!
exec 4>"$work/keys"
for _ in $(seq 100); do [ -s "$work/junosim.out" ] && break; sleep 0.05; done
pty=$(head -1 "$work/junosim.out")

perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
  "$prog" --midi sim --printer none --no-library --keyboard "raw:$pty" >"$work/out" 2>"$work/err" &
ppid_=$!
win=$(x timeout 20 xdotool search --sync --limit 1 --name '^TONEWRIGHT') ||
  { echo "the window did not appear" >&2; cat "$work/err" >&2; exit 1; }
x xdotool key --window "$win" space
sleep 2 # the simulation's first patch

tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$ppid_/stat"; }
switches() { cat /proc/$ppid_/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s}'; }
measure() { # seconds -> "cpu_rate wake_rate"
  local c0 s0 t0 c1 s1 t1 el
  c0=$(cpu); s0=$(switches); t0=$(date +%s.%N)
  sleep "$1"
  c1=$(cpu); s1=$(switches); t1=$(date +%s.%N)
  el=$(echo "$t1 - $t0" | bc -l)
  echo "$(echo "($c1 - $c0) / $tick / $el" | bc -l) $(echo "($s1 - $s0) / $el" | bc -l)"
}

for n in 30 34 37 3C 40 43; do echo "send 90 $n 64" >&4; done
sleep 1
read -r six_cpu six_wake < <(measure "$secs")
for n in 30 34 37 3C 40 43; do echo "send 90 $n 00" >&4; done
sleep 5 # the release, then two seconds of silence: the device pauses
read -r idle_cpu idle_wake < <(measure "$secs")

for _ in 1 2 3 4 5; do
  kill -0 "$ppid_" 2>/dev/null || break
  xdotool key --window "$win" F1 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.05; done
done
ppid_=""
exec 4>&-
kill "$jpid" 2>/dev/null || true

printf '%-52s %12s %12s\n' "tonewright --midi sim --keyboard, ${secs} s each" value goal
printf '%-52s %11.2f%% %12s\n' "CPU, six voices sounding (% of one core)" "$(echo "$six_cpu * 100" | bc -l)" "<= 5%"
printf '%-52s %12.1f %12s\n' "wake-ups a second, six voices sounding" "$six_wake" ""
printf '%-52s %12.5f %12s\n' "CPU seconds a second, notes let go, device paused" "$idle_cpu" "<= 0.002"
printf '%-52s %12.2f %12s\n' "wake-ups a second, device paused" "$idle_wake" "<= 5"
grep -v '^CRITICAL' "$work/err" >&2 || true
