#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and is missing.
set -euo pipefail
# librtmidi-dev, the JACK development files and jackd2 go in one apt-get call:
# installing jackd2 on its own afterwards removes librtmidi-dev.
pkgs=(cmake g++ clang make pkg-config libgtest-dev libgmock-dev
      libsdl2-dev libx11-dev librtmidi-dev libjack-jackd2-dev jackd2 libpng-dev libcups2-dev
      cups cups-client cups-bsd xvfb xdotool libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# jackd2 asks whether to allow real-time priority; answer for it.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
