#!/usr/bin/env bash
# The start-up of tonewright beside the sqlite3 shell on the same file
# (bench_startup), and how many shared libraries each program loads.
#
#   bench/bench_startup.sh [BUILD_DIR] [LIBRARY] [RUNS]
#
# LIBRARY (default /tmp/tw-bench-library.sqlite, 1,000,000 patches) is made
# by bench_library_find when it is not there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${TW_BUILD_DIR:-$root/build}}" && pwd)
lib=${2:-/tmp/tw-bench-library.sqlite}
runs=${3:-200}
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is needed (tools/deps.sh test)" >&2; exit 1; }
[ -e "$lib" ] || "$build/bench_library_find" "$lib" >/dev/null
for p in "$build/tonewright" "$build/tonewright-devices" "$(command -v sqlite3)"; do
  printf '%-28s %3d shared libraries\n' "$(basename "$p")" "$(ldd "$p" | wc -l)"
done
exec "$build/bench_startup" "$lib" "$build/tonewright" "$runs"
