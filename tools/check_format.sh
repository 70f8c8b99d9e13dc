#!/usr/bin/env bash
# Every C and C++ source of the project as .clang-format lays it out.
#   tools/check_format.sh        names each file that differs; status 1 if any does
#   tools/check_format.sh --fix  lays them out in place
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed (tools/deps.sh test)"; exit 1; }
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi
differ=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "not laid out as .clang-format says: $f (tools/check_format.sh --fix)"
    differ=1
  fi
done
exit $differ
