#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the panel need, skipping those
# already installed. Uses sudo when not run as root.
#   scripts/install-deps.sh [run|test|bench|package|windows-qt|package-windows]   (default:
#   test, which includes the rest but bench)
set -euo pipefail

purpose=${1:-test}

# librsvg2-bin renders the window's built-in icon from its SVG at build time.
build=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-dejavu-core librsvg2-bin)
run=(xauth)
test=(libgtest-dev libgmock-dev xvfb xauth xdotool openbox imagemagick x11-utils python3 clang clang-tidy weston qt6-wayland)
# The Windows cross builds: mingw-w64's compilers, and Wine for 64-bit and (through the i386
# architecture) 32-bit programs.
windows=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386)
# Qt for Windows, built from Debian's source (scripts/qt-windows.sh) with the host's Qt tools.
windows_qt=(cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix)
# The Windows programs' icon and the installers' pictures, and the clipboard that the Windows
# window tests read.
windows_gui=(librsvg2-bin icoutils imagemagick xclip)
bench=(libbenchmark-dev xvfb xauth)
# The Debian package and Debian's own checks of it.
package=(dpkg-dev file lintian desktop-file-utils appstream man-db)
# The Windows installers: NSIS, whose makensis CPack runs, under fakeroot; zip for the portable
# panel; wixl for the Windows Installer packages (and msitools, whose msiinfo the checks read them
# with); osslsigncode, which signs them all when the maintainer gives a key, and openssl, which the
# signing check makes its throwaway key with.
windows_package=(nsis fakeroot zip wixl msitools osslsigncode openssl)
# The test command's check that a second build gives the same bytes, and what shows a difference
# (7-Zip unpacks the Windows installers for it).
reproducible=(git diffoscope-minimal p7zip-full)

case $purpose in
    run) wanted=("${build[@]}" "${run[@]}") ;;
    test) wanted=("${build[@]}" "${run[@]}" "${test[@]}" "${windows[@]}" "${windows_qt[@]}"
        "${windows_gui[@]}" "${package[@]}" "${windows_package[@]}" "${reproducible[@]}") ;;
    bench) wanted=("${build[@]}" "${run[@]}" "${test[@]}" "${bench[@]}") ;;
    package) wanted=("${build[@]}" "${package[@]}") ;;
    windows-qt) wanted=("${windows_qt[@]}") ;;
    package-windows) wanted=("${build[@]}" "${windows[@]}" "${windows_qt[@]}" "${windows_gui[@]}"
        "${windows_package[@]}") ;;
    *) echo "usage: $0 [run|test|bench|package|windows-qt|package-windows]" >&2; exit 2 ;;
esac

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Installs the packages of the given list that are missing.
install_missing() {
    local missing=() package
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    if ((${#as_root[@]})) && ! command -v sudo >/dev/null; then
        echo "Need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${as_root[@]}" dpkg --add-architecture i386
    fi
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing "${wanted[@]}"

# The sanitizer runtime that the fuzzer links belongs to the clang that is installed.
if [[ $purpose == test || $purpose == bench ]]; then
    clang_major=$(clang -dumpversion | cut -d. -f1)
    install_missing "libclang-rt-$clang_major-dev"
fi
