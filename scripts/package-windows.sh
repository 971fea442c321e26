#!/usr/bin/env bash
# Builds the Windows installers, one for 64-bit and one for 32-bit Windows: installs what is
# missing, gets Qt for Windows of each architecture (scripts/qt-windows.sh, which builds it once
# into a per-user cache), makes a release build of the panel with it in build-package-win64/ and
# build-package-win32/, and packs each with CPack's NSIS generator, which also makes the portable
# zip of the same files (cmake/PortableZip.cmake) and the Windows Installer package
# (cmake/WindowsInstallerPackage.cmake). The same commit gives the same zips, installers and
# packages, byte for byte (scripts/reproducible.sh); a SHA256SUMS file beside them holds their
# checksums. Everything but the last lines goes to standard error; they name the portable zips,
# 64-bit first, then the installers, then the Windows Installer packages, NAME=PATH one a line:
# zip-win64=…/kestravo-example-VERSION-win64.zip, zip-win32=…-win32.zip,
# installer-win64=…-win64.exe, installer-win32=…-win32.exe, msi-win64=…-win64.msi,
# msi-win32=…-win32.msi. With architectures given, it builds only theirs.
#
# Signing (scripts/sign-windows.sh): with a PKCS#12 file of the maintainer's certificate and key
# and a file that holds its password, it signs the programs and the project's DLLs, the
# uninstaller's launcher Uninstall.exe and the NSIS uninstaller (uninstall.dat) inside the
# installer, the installers and the MSIs, with the project's name and URL,
# SHA-256 and the signing time SOURCE_DATE_EPOCH (or a time stamp of the given server), and
# leaves each build's signatures in build-package-winBITS/signatures/. With a folder of a
# release's signatures instead (win64/ and win32/ in it, each the signatures/ folder of that
# build), it attaches those at the same points, which rebuilds the signed release byte for byte
# (scripts/verify-signed-release.sh). Without either, nothing is signed. The options may also be
# given as the variables in brackets.
#   scripts/package-windows.sh [--sign-pkcs12 FILE (KESTRAVO_SIGN_PKCS12)
#       --sign-password-file FILE (KESTRAVO_SIGN_PASSWORD_FILE) --sign-url URL (KESTRAVO_SIGN_URL)
#       [--timestamp-url URL (KESTRAVO_TIMESTAMP_URL)]]
#       [--attach-signatures FOLDER (KESTRAVO_ATTACH_SIGNATURES)
#       [--signatures-cafile FILE (KESTRAVO_SIGNATURES_CAFILE)]] [x86_64|i686]...
set -euo pipefail

while (($#)) && [[ $1 == --* ]]; do
    (($# >= 2)) || { echo "$1 needs a value" >&2; exit 2; }
    case $1 in
        --sign-pkcs12) KESTRAVO_SIGN_PKCS12=$2 ;;
        --sign-password-file) KESTRAVO_SIGN_PASSWORD_FILE=$2 ;;
        --sign-url) KESTRAVO_SIGN_URL=$2 ;;
        --timestamp-url) KESTRAVO_TIMESTAMP_URL=$2 ;;
        --attach-signatures) KESTRAVO_ATTACH_SIGNATURES=$2 ;;
        --signatures-cafile) KESTRAVO_SIGNATURES_CAFILE=$2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
# The files, whether given as options or as variables, are taken from the folder that the script
# is run in, before it moves into the clone; CPack runs the signing in the build's folder.
for variable in KESTRAVO_SIGN_PKCS12 KESTRAVO_SIGN_PASSWORD_FILE KESTRAVO_ATTACH_SIGNATURES \
    KESTRAVO_SIGNATURES_CAFILE; do
    [[ -z ${!variable:-} ]] || printf -v "$variable" %s "$(realpath -m -- "${!variable}")"
done
if [[ -n ${KESTRAVO_SIGN_PKCS12:-} ]]; then
    [[ -z ${KESTRAVO_ATTACH_SIGNATURES:-} ]] || { echo "Sign, or attach signatures, not both" >&2; exit 2; }
    [[ -f $KESTRAVO_SIGN_PKCS12 && -f ${KESTRAVO_SIGN_PASSWORD_FILE:-} && -n ${KESTRAVO_SIGN_URL:-} ]] ||
        { echo "Signing needs the PKCS#12 file, its password file and the project's URL" >&2; exit 2; }
    export KESTRAVO_SIGN_PKCS12 KESTRAVO_SIGN_PASSWORD_FILE KESTRAVO_SIGN_URL
    [[ -z ${KESTRAVO_TIMESTAMP_URL:-} ]] || export KESTRAVO_TIMESTAMP_URL
elif [[ -n ${KESTRAVO_ATTACH_SIGNATURES:-} ]]; then
    [[ -d $KESTRAVO_ATTACH_SIGNATURES ]] || { echo "No folder $KESTRAVO_ATTACH_SIGNATURES" >&2; exit 2; }
    release_signatures=$KESTRAVO_ATTACH_SIGNATURES
    [[ -z ${KESTRAVO_SIGNATURES_CAFILE:-} ]] || export KESTRAVO_SIGNATURES_CAFILE
fi
unset KESTRAVO_ATTACH_SIGNATURES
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
        "$build"/kestravo-example-*.msi "$build/SHA256SUMS" "$build/signatures"
    if [[ -n ${release_signatures:-} ]]; then
        export KESTRAVO_ATTACH_SIGNATURES=$release_signatures/win$bits
    elif [[ -n ${KESTRAVO_SIGN_PKCS12:-} ]]; then
        export KESTRAVO_SIGNATURES_OUT=$PWD/$build/signatures
    fi
    # The preset maps the clone's folder to "." in what the programs keep of file names. No flags
    # of the compilers but the preset's, whatever an earlier configuration left in the cache.
    cmake --preset "$preset" -DKESTRAVO_QT_WINDOWS_PREFIX="$qt" -DCMAKE_C_FLAGS= \
        -DCMAKE_CXX_FLAGS= >&2
    cmake --build --preset "$preset" >&2
    # Under fakeroot, so that the builder's user and group ids reach no archive entry (the zip,
    # the installer).
    (cd "$build" && fakeroot cpack -G NSIS) >&2
    zips+=("zip-win$bits=$(ls "$build"/kestravo-example-*-win$bits.zip)")
    installers+=("installer-win$bits=$(ls "$build"/kestravo-example-*-win$bits.exe)")
    packages+=("msi-win$bits=$(ls "$build"/kestravo-example-*-win$bits.msi)")
done
print_artefacts "${zips[@]}" "${installers[@]}" "${packages[@]}"
