#!/usr/bin/env bash
# Builds the Windows installers, one for 64-bit and one for 32-bit Windows: installs what is
# missing, gets Qt for Windows of each architecture (scripts/qt-windows.sh, which builds it once
# into a per-user cache), makes a release build of the panel with it in build-package-win64/ and
# build-package-win32/, and packs each with CPack's NSIS generator, which also makes the portable
# zip of the same files (cmake/PortableZip.cmake) and the Windows Installer package
# (cmake/WindowsInstallerPackage.cmake). The same commit gives the same zips, installers and
# packages, byte for byte (scripts/reproducible.sh); a SHA256SUMS file beside them holds their
# checksums. Everything but the last lines goes to standard error; they are the paths of the
# portable zips, 64-bit first, then those of the installers, then those of the Windows Installer
# packages, one a line: kestravo-example-VERSION-win64.zip, -win32.zip, -win64.exe, -win32.exe,
# -win64.msi, -win32.msi. With architectures given, it builds only theirs.
#   scripts/package-windows.sh [x86_64|i686]...
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package-windows >&2
source scripts/reproducible.sh

architectures=("$@")
((${#architectures[@]})) || architectures=(x86_64 i686)
installers=()
zips=()
packages=()
for arch in "${architectures[@]}"; do
    case $arch in
        x86_64) bits=64 preset=package-windows-x64 ;;
        i686) bits=32 preset=package-windows-x86 ;;
        *) echo "usage: $0 [x86_64|i686]..." >&2; exit 2 ;;
    esac
    echo "== the ${bits}-bit Windows installer" >&2
    qt=$(scripts/qt-windows.sh "$arch" | tail -n 1)
    build=build-package-win$bits
    rm -rf "$build/_CPack_Packages" "$build"/kestravo-example-*.exe "$build"/kestravo-example-*.zip \
        "$build"/kestravo-example-*.msi "$build/SHA256SUMS"
    # The preset maps the clone's folder to "." in what the programs keep of file names. No flags
    # of the compilers but the preset's, whatever an earlier configuration left in the cache.
    cmake --preset "$preset" -DKESTRAVO_QT_WINDOWS_PREFIX="$qt" -DCMAKE_C_FLAGS= \
        -DCMAKE_CXX_FLAGS= >&2
    cmake --build --preset "$preset" >&2
    # Under fakeroot, so that the builder's user and group ids reach no archive entry (the zip,
    # the installer).
    (cd "$build" && fakeroot cpack -G NSIS) >&2
    installer=$(ls "$build"/kestravo-example-*-win$bits.exe)
    installers+=("$installer")
    zips+=("$(ls "$build"/kestravo-example-*-win$bits.zip)")
    packages+=("$(ls "$build"/kestravo-example-*-win$bits.msi)")
done
print_artefacts "${zips[@]}" "${installers[@]}" "${packages[@]}"
