#!/usr/bin/env bash
# Installs from Debian's packages whatever is missing for one purpose:
#   tools/deps.sh run    building and running the editor (make run, make install)
#   tools/deps.sh deb    that, and building the Debian package (make deb)
#   tools/deps.sh test   all of that, and the test tools (make test)
set -euo pipefail
purpose=${1:-run}
run_pkgs=(cmake g++ make pkg-config libsdl2-dev libx11-dev libxext-dev librtmidi-dev libjack-jackd2-dev
          libasound2-dev libpng-dev libcups2-dev libsqlite3-dev libsndfile1-dev)
deb_pkgs=(dpkg-dev file)
test_pkgs=(clang libclang-rt-14-dev libgtest-dev libgmock-dev jackd2 cups cups-client
           cups-bsd xvfb xdotool x11-utils desktop-file-utils groff-base lintian openbox
           qemu-system-x86 linux-image-amd64 busybox-static cpio file sqlite3 clang-format)
# librtmidi-dev, the JACK development files and jackd2 go in one apt-get call:
# installing jackd2 on its own afterwards removes librtmidi-dev. So whenever
# jackd2 is installed, the other two are named in the same call.
jack_tied=(librtmidi-dev libjack-jackd2-dev jackd2)
case $purpose in
  run) pkgs=("${run_pkgs[@]}") ;;
  deb) pkgs=("${run_pkgs[@]}" "${deb_pkgs[@]}") ;;
  test) pkgs=("${run_pkgs[@]}" "${deb_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: tools/deps.sh [run|deb|test]" >&2; exit 2 ;;
esac
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${pkgs[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [[ " ${missing[*]} " == *" jackd2 "* ]]; then
  for p in "${jack_tied[@]}"; do
    [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
  done
fi
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# jackd2 asks whether to allow real-time priority; answer for it.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
