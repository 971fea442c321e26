#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the panel need, skipping those
# already installed. Uses sudo when not run as root.
#   scripts/install-deps.sh [run|test|bench]   (default: test, which includes run)
set -euo pipefail

purpose=${1:-test}

build=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-dejavu-core)
run=(xauth)
test=(libgtest-dev libgmock-dev xvfb xauth xdotool openbox imagemagick x11-utils
      clang libclang-rt-14-dev clang-tidy)
bench=(libbenchmark-dev xvfb xauth)

case $purpose in
    run) wanted=("${build[@]}" "${run[@]}") ;;
    test) wanted=("${build[@]}" "${run[@]}" "${test[@]}") ;;
    bench) wanted=("${build[@]}" "${run[@]}" "${test[@]}" "${bench[@]}") ;;
    *) echo "usage: $0 [run|test|bench]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
((${#missing[@]})) || exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
echo "Installing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
