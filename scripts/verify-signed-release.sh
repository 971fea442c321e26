#!/usr/bin/env bash
# Checks a signed Windows release against this clone's source: packages it again, unsigned but
# with the release's published signatures attached at every point where the signed build signed
# (scripts/package-windows.sh --attach-signatures), and compares each artefact with the release's
# file of the same name, byte for byte. Check out the release's commit first.
#
#   scripts/verify-signed-release.sh RELEASE_FOLDER [CA_FILE]
#
# RELEASE_FOLDER holds the release's files under their own names (kestravo-example-VERSION-win64.exe,
# .msi, .zip, and those of -win32) and its signatures: signatures/win64/ and signatures/win32/,
# each the signatures/ folder of that build. Only the architectures whose signatures are there are
# built. CA_FILE holds the certificates that the signatures are verified against once attached
# (by default the system's).
set -euo pipefail

(($# == 1 || $# == 2)) || { echo "usage: $0 RELEASE_FOLDER [CA_FILE]" >&2; exit 2; }
release=$(realpath "$1")
cd "$(dirname "$0")/.."

architectures=()
[[ -d $release/signatures/win64 ]] && architectures+=(x86_64)
[[ -d $release/signatures/win32 ]] && architectures+=(i686)
((${#architectures[@]})) || { echo "No signatures/win64 or signatures/win32 in $release" >&2; exit 2; }
options=(--attach-signatures "$release/signatures")
(($# == 2)) && options+=(--signatures-cafile "$(realpath "$2")")

rebuilt=$(scripts/package-windows.sh "${options[@]}" "${architectures[@]}")
differing=0
# Each line of the packaging's output is NAME=PATH.
while IFS= read -r line; do
    file=${line#*=}
    name=$(basename "$file")
    if [[ ! -f $release/$name ]]; then
        echo "$name: not in $release"
        differing=1
    elif cmp -s "$file" "$release/$name"; then
        echo "$name: the same, byte for byte"
    else
        echo "$name: DIFFERS from the rebuild ($file)"
        differing=1
    fi
done <<<"$rebuilt"
((differing == 0)) || { echo "The release is not what this source builds" >&2; exit 1; }
echo "Every file of the release is what this source builds, with the release's signatures"
