#!/usr/bin/env bash
# The peak resident memory of `tonewright find` listing a whole library of a
# million patches (--limit 0): plain lines, JSON with every place, by a
# condition, and nearest first. find prints each patch as it reads it, so
# that what it holds does not grow with the library. Goal: each run peaks
# at most 40 MB.
#
#   bench/bench_find_rss.sh [BUILD_DIR] [LIBRARY] [PROGRAM]
#
# LIBRARY (default /tmp/tw-bench-library.sqlite) is made by
# bench_library_screen when it is not there. PROGRAM (default BUILD_DIR's
# tonewright) is the program measured, to set another build beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TW_BUILD_DIR:-$root/build}}
lib=${2:-/tmp/tw-bench-library.sqlite}
build=$(cd "$build" && pwd)
prog=${3:-$build/tonewright}
[ -x "$prog" ] || { echo "no $prog: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian's time package)" >&2; exit 1; }
[ -e "$lib" ] || "$build/bench_library_screen" "$lib" >/dev/null

ok=1
measured=$(mktemp)
trap 'rm -f "$measured"' EXIT
run() {
  local what=$1
  shift
  local lines kib seconds
  lines=$(/usr/bin/time -o "$measured" -f "%M %e" "$prog" find --library "$lib" --limit 0 "$@" | wc -l)
  read -r kib seconds <"$measured"
  awk -v w="$what" -v k="$kib" -v s="$seconds" -v n="$lines" \
    'BEGIN { printf "%-28s %8d lines  peak %6.1f MiB  %5.1f s\n", w, n, k / 1024, s }'
  [ "$kib" -le $((40 * 1000)) ] || ok=0
}
run "plain"
run "--json (every place)" --json
run "--where \"VCF Cutoff>64\"" --where "VCF Cutoff>64"
run "--like 1" --like 1
if [ "$ok" = 1 ]; then echo "goal: at most 40 MB each: met"; else echo "goal: at most 40 MB each: NOT met"; exit 1; fi
