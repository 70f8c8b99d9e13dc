#!/usr/bin/env bash
# Runs every test: the plain build and the sanitizer build, with the services the
# end-to-end tests need (an X server, and whatever tools/services/*.sh start),
# all started here and stopped on the way out.
#   TW_TEST_BUILDS="build"   only these build trees (default: build build-asan)
#   TW_TEST_ONLY=REGEX       only the ctest tests whose names match (no kernel tests
#                            and no fuzzing then)
#   TW_KERNEL_TESTS=0        no kernel tests
set -euo pipefail
cd "$(dirname "$0")/.."
# JACK keeps its servers' registry and sockets, and a metadata database that
# every JACK client opens, in /dev/shm, shared by all JACK users of the
# machine: another test run's servers (or the owner's own) would meet this
# run's there, and one server's crash can damage the database under all. As
# root, the run gets a /dev/shm of its own: a mount namespace of its own,
# gone with the run.
if [ "$(id -u)" = 0 ] && [ -z "${TW_TEST_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null &&
   unshare -m --propagation private true 2>/dev/null; then
  exec unshare -m --propagation private env TW_TEST_PRIVATE_SHM=1 "$0" "$@"
fi
if [ "${TW_TEST_PRIVATE_SHM:-}" = 1 ] && ! mount -t tmpfs -o mode=1777 tmpfs /dev/shm; then
  echo "no /dev/shm of the test run's own: sharing the machine's"
fi
root=$PWD
run_dir=$(mktemp -d /tmp/tonewright-test.XXXXXX)
export TW_TEST_RUN_DIR=$run_dir
# The editors the tests start keep what they receive in a library of the run's own.
export TONEWRIGHT_LIBRARY=$run_dir/library.sqlite
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  for s in "$root"/tools/services/*.stop; do [ -e "$s" ] && bash "$s" || true; done
  rm -rf "$run_dir"
}
trap cleanup EXIT

# A private X server for the window tests. It takes a free display number
# itself (-displayfd): two test runs started at once never share one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run_dir/display" >"$run_dir/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 600); do grep -q . "$run_dir/display" 2>/dev/null && break; sleep 0.1; done
display=$(head -n 1 "$run_dir/display" 2>/dev/null || true)
[ -n "$display" ] || { echo "Xvfb did not start"; cat "$run_dir/xvfb.log"; exit 1; }
export DISPLAY=:$display

# Further services (JACK, CUPS ...): each script starts one and exports what tests need.
for s in "$root"/tools/services/*.start; do
  [ -e "$s" ] && source "$s"
done

status=0
only=()
[ -n "${TW_TEST_ONLY:-}" ] && only=(-R "$TW_TEST_ONLY")
for b in ${TW_TEST_BUILDS:-build build-asan}; do
  echo "== tests in $b"
  export TW_BUILD_DIR=$root/$b
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$b" --output-on-failure --no-tests=error \
    -j "$(nproc)" "${only[@]}" || status=1
done
# The ALSA sequencer and the kernel's raw MIDI, in a kernel of their own
# (tools/kernel/run.sh), once, against the plain build.
if [ -z "${TW_TEST_ONLY:-}" ] && [ "${TW_KERNEL_TESTS:-1}" != 0 ]; then
  echo "== kernel tests"
  tools/kernel/run.sh "$root/build" || status=1
fi
if [ -z "${TW_TEST_ONLY:-}" ] && [ -x tools/fuzz.sh ]; then tools/fuzz.sh || status=1; fi
# The sources laid out as .clang-format says (tools/check_format.sh --fix lays them out).
if [ -z "${TW_TEST_ONLY:-}" ]; then
  echo "== layout of the sources"
  tools/check_format.sh || status=1
fi
# What the run's JACK server said, for a failed JACK test.
if [ $status != 0 ] && [ -s "$run_dir/jackd.log" ]; then
  echo "== the test run's JACK server said (last lines):"
  tail -n 40 "$run_dir/jackd.log"
fi
exit $status
