#!/usr/bin/env bash
# Builds the Windows installers, one for 64-bit and one for 32-bit Windows: installs what is
# missing, gets Qt for Windows of each architecture (scripts/qt-windows.sh, which builds it once
# into a per-user cache), makes a release build of the panel with it in build-package-win64/ and
# build-package-win32/, and packs each with CPack's NSIS generator, which also makes the portable
# zip of the same files (cmake/PortableZip.cmake). Everything but the last four lines goes to
# standard error; they are the paths of the 64-bit and the 32-bit portable zip, then those of the
# 64-bit and the 32-bit installer, the last two lines.
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package-windows >&2

installers=()
zips=()
for arch in x86_64 i686; do
    case $arch in
        x86_64) bits=64 preset=package-windows-x64 ;;
        i686) bits=32 preset=package-windows-x86 ;;
    esac
    echo "== the ${bits}-bit Windows installer" >&2
    qt=$(scripts/qt-windows.sh "$arch" | tail -n 1)
    build=build-package-win$bits
    rm -rf "$build/_CPack_Packages" "$build"/kestravo-example-*.exe "$build"/kestravo-example-*.zip
    cmake --preset "$preset" -DKESTRAVO_QT_WINDOWS_PREFIX="$qt" >&2
    cmake --build --preset "$preset" >&2
    (cd "$build" && cpack -G NSIS) >&2
    installer=$(ls "$build"/kestravo-example-*-win$bits.exe)
    installers+=("$(realpath "$installer")")
    zips+=("$(realpath "$build/kestravo-example-"*"-win$bits.zip")")
done
printf '%s\n' "${zips[@]}" "${installers[@]}"
