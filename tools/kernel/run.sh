#!/usr/bin/env bash
# Runs tests in a Linux kernel of their own, where the ALSA sequencer and raw
# MIDI devices are real: Debian's installed kernel booted under qemu with an
# initramfs of busybox and the kernel's own sound modules (snd-seq,
# snd-virmidi: four virtual raw MIDI cards, each also a sequencer client;
# snd-seq-dummy), this machine's root file system shared read-only over 9p
# and one writable share that brings back the output and the exit status.
#
#   tools/kernel/run.sh [BUILD_DIR [COMMAND...]]
#
# BUILD_DIR (default: build) is the build tree the tests run against; COMMAND
# (default: its tonewright_tests for the InKernel tests) runs inside as root,
# in this machine's file system (read-only; in the directory run.sh was
# started in), with a private /run and /dev/shm and a writable /tmp over
# this machine's. The exit
# status is the command's. TW_KERNEL_TIMEOUT (seconds, default 600) bounds the
# whole run against a hang: on two cores it takes one to three minutes, and
# more than three when those cores are shared with other work (software
# emulation gets what is left). TW_KERNEL_LOG names a file for the console.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
[ $# -gt 0 ] || set -- "$build/tonewright_tests" --gtest_filter='*InKernel*'
limit=${TW_KERNEL_TIMEOUT:-600}

fail() { echo "kernel tests: $*" >&2; exit 1; }

qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || fail "qemu-system-x86_64 is missing (tools/deps.sh test installs qemu-system-x86)"
busybox=$(command -v busybox || true)
[ -n "$busybox" ] && file -L "$busybox" 2>/dev/null | grep -q 'statically linked' ||
  busybox=/bin/busybox
[ -x "$busybox" ] && file -L "$busybox" | grep -q 'statically linked' ||
  fail "a static busybox is missing (tools/deps.sh test installs busybox-static)"
kernel=$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$kernel" ] || fail "no kernel in /boot (tools/deps.sh test installs linux-image-amd64)"
version=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$version
[ -f "$modules/modules.dep" ] ||
  fail "$modules/modules.dep is missing: the modules of $kernel are not installed (linux-image-amd64)"
[ -r "$kernel" ] || fail "$kernel cannot be read"

work=$(mktemp -d /tmp/tonewright-kernel.XXXXXX)
qemu_pid=""
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/initramfs"/{bin,dev,proc,sys,newroot,modules} "$work/results"

# The modules and, before each, what it needs (modules.dep names those last
# that are loaded first).
wanted=(virtio_pci 9pnet_virtio 9p overlay snd-seq snd-seq-dummy snd-virmidi)
order=()
add_module() {
  local rel deps
  rel=$(awk -v m="$1" -F: '{ n = $1; sub(".*/", "", n); sub("\\.ko.*", "", n); gsub("_", "-", n);
                            w = m; gsub("_", "-", w); if (n == w) { print; exit } }' "$modules/modules.dep")
  if [ -z "$rel" ]; then
    # Built into the kernel: nothing to load.
    grep -qE "/${1//-/[-_]}\.ko" "$modules/modules.builtin" 2>/dev/null && return 0
    fail "module $1 is not among the modules of $version"
  fi
  deps=${rel#*:}
  local d
  for d in $(echo $deps | tr ' ' '\n' | tac); do add_file "$d"; done
  add_file "${rel%%:*}"
}
add_file() {
  local f
  for f in "${order[@]}"; do [ "$f" = "$1" ] && return 0; done
  order+=("$1")
}
for m in "${wanted[@]}"; do add_module "$m"; done
: >"$work/initramfs/modules/order"
for f in "${order[@]}"; do
  b=$(basename "$f")
  case $b in
    *.ko) cp "$modules/$f" "$work/initramfs/modules/$b" ;;
    *.ko.xz) xz -dc "$modules/$f" >"$work/initramfs/modules/${b%.xz}"; b=${b%.xz} ;;
    *.ko.zst) zstd -qdc "$modules/$f" >"$work/initramfs/modules/${b%.zst}"; b=${b%.zst} ;;
    *.ko.gz) gzip -dc "$modules/$f" >"$work/initramfs/modules/${b%.gz}"; b=${b%.gz} ;;
  esac
  echo "$b" >>"$work/initramfs/modules/order"
done
cp "$busybox" "$work/initramfs/bin/busybox"
cp "$here/init" "$work/initramfs/init"
chmod +x "$work/initramfs/init"
# For init (busybox): the script to run in the host's file system; for that
# script (bash): the build tree and the command.
echo "$here/inside.sh" >"$work/initramfs/inside"
{
  printf 'TW_KERNEL_BUILD=%q\n' "$build"
  printf 'TW_KERNEL_CWD=%q\n' "$PWD"
  printf 'TW_KERNEL_COMMAND=('; printf '%q ' "$@"; printf ')\n'
} >"$work/results/command"
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

console=${TW_KERNEL_LOG:-$work/console.log}
: >"$console"
boot() {
  "$qemu" "$@" -machine q35 -cpu max -smp 2 -m 1536 -display none -no-reboot -nodefaults \
    -serial "file:$console" \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$work/results,mount_tag=results,security_model=none" \
    >"$work/qemu.log" 2>&1 &
  qemu_pid=$!
}
started=$(date +%s.%N)
accel=tcg
# KVM only where it works: a guest that shows nothing on its console within
# a few seconds runs under software emulation instead.
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
  boot -accel kvm
  for _ in $(seq 30); do
    [ -s "$console" ] && break
    kill -0 "$qemu_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$console" ] && kill -0 "$qemu_pid" 2>/dev/null; then
    accel=kvm
  else
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
    qemu_pid=""
    : >"$console"
  fi
fi
[ "$accel" = tcg ] && boot -accel tcg,thread=multi
deadline=$(( $(date +%s) + limit ))
while kill -0 "$qemu_pid" 2>/dev/null; do
  if [ "$(date +%s)" -ge "$deadline" ]; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
    qemu_pid=""
    cat "$work/results/output" 2>/dev/null || true
    echo "--- console:"; tail -n 40 "$console"
    fail "the kernel did not finish within ${limit}s"
  fi
  sleep 0.2
done
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=""
ended=$(date +%s.%N)
cat "$work/results/output" 2>/dev/null || true
if [ ! -f "$work/results/status" ]; then
  cat "$work/qemu.log"
  echo "--- console:"; tail -n 40 "$console"
  fail "the kernel ended without the tests' exit status"
fi
status=$(cat "$work/results/status")
booted=$(cat "$work/results/booted" 2>/dev/null || echo "?")
awk -v s="$status" -v v="$version" -v a="$accel" -v t0="$started" -v t1="$ended" -v b="$booted" \
  'BEGIN { printf "kernel tests: exit status %s; %s under %s, %.1f s in all, ready for the tests %s s after the kernel started\n", s, v, a, t1 - t0, b }' 
exit "$status"
