#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers) and
# runs each for a short, fixed budget over its seed corpus in tests/fuzz/corpus.
# FUZZ_SECONDS sets the budget per target (default 20), JOBS the compile jobs
# (default: one a core, as the Makefile's).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${FUZZ_SECONDS:-20}
shopt -s nullglob
targets=(tests/fuzz/*.cc)
[ ${#targets[@]} -eq 0 ] && exit 0
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize-coverage-ignorelist=$PWD/tests/fuzz/coverage_ignore.txt" >/dev/null
names=()
for t in "${targets[@]}"; do names+=("$(basename "${t%.cc}")"); done
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target "${names[@]}"
status=0
for n in "${names[@]}"; do
  work=$(mktemp -d /tmp/tonewright-fuzz.XXXXXX)
  mkdir -p "$work/corpus"
  [ -d "tests/fuzz/corpus/$n" ] && cp -r "tests/fuzz/corpus/$n/." "$work/corpus/"
  echo "== fuzzing $n for ${secs}s"
  # Absolute paths: the targets that work with files change into a directory of their own.
  if (cd "$work" && "$OLDPWD/build-fuzz/$n" -max_total_time="$secs" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1); then
    grep -E '^(stat::number_of_executed_units|Done)' "$work/log" || true
    grep -aE '^#[0-9]+[[:space:]].*cov:' "$work/log" | tail -n 1 || true
  else
    echo "fuzz target $n failed:"; tail -n 60 "$work/log"; status=1
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* . 2>/dev/null || true
  fi
  rm -rf "$work"
done
exit $status
