#!/usr/bin/env bash
# Inside the test kernel, in the host's file system: runs the command that
# tools/kernel/run.sh was given and leaves its output and exit status in the
# results directory ($1).
results=$1
. "$results/command"
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/tmp TMPDIR=/tmp LANG=C.UTF-8
export TW_BUILD_DIR=$TW_KERNEL_BUILD TW_IN_KERNEL=1 DISPLAY=:none
mkdir -p /tmp/run && export TW_TEST_RUN_DIR=/tmp/run
# /dev/pts/ptmx for pseudo-terminals; /dev/snd as the sound modules made it.
[ -e /dev/ptmx ] || ln -s pts/ptmx /dev/ptmx
cd "$TW_KERNEL_CWD" 2>/dev/null || cd /tmp
{
  echo "== in the kernel: $(uname -r); /dev/snd: $(ls /dev/snd | tr '\n' ' ')"
  "${TW_KERNEL_COMMAND[@]}"
  echo $? >"$results/status.part"
} >"$results/output" 2>&1
mv "$results/status.part" "$results/status"
