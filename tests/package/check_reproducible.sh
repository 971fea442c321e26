#!/usr/bin/env bash
# Checks that the packaging is reproducible: builds the packages a second time, from a fresh clone
# of the same commit (with the working tree's uncommitted changes and new files) in a temporary
# folder, later and with another umask, and compares every artefact of the second build byte for
# byte with the one of the same name among the given ones, which the packaging scripts made in
# this clone. A difference fails the check, named, and shown by diffoscope (a Windows installer
# unpacked by 7-Zip first, so that the report names the files inside that differ). SHA256SUMS of
# the second build verifies the given artefacts too, as the administrator's guide's check of a download does.
#
#   check_reproducible.sh WINDOWS_ARCHITECTURES ARTEFACT...
#
# WINDOWS_ARCHITECTURES is the list, separated by spaces, of the Windows builds that are made again
# ("x86_64", or "x86_64 i686" for all); the .deb always is. Each ARTEFACT is a file that
# scripts/package.sh or scripts/package-windows.sh printed (the PATH of its NAME=PATH lines); those
# that the second build does not make again are listed as not compared. The second build reuses the Qt for Windows of the cache.
set -euo pipefail

(($# >= 2)) || { echo "usage: $0 WINDOWS_ARCHITECTURES ARTEFACT..." >&2; exit 2; }
read -r -a architectures <<<"$1"
shift
declare -A first=()
for artefact in "$@"; do
    [[ -f $artefact ]] && first[$(basename "$artefact")]=$(realpath "$artefact")
done

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestravo-rebuild.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "reproducible: FAIL: $*" >&2; exit 1; }

# Another umask than this build's, for the clone and the build alike.
if [[ $(umask) == 0077 ]]; then other_umask=0022; else other_umask=0077; fi
clone=$work/kestravo-example
(
    umask "$other_umask"
    git clone --quiet --no-hardlinks "$repo" "$clone"
    git -C "$clone" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
    git -C "$repo" diff --binary HEAD | git -C "$clone" apply --allow-empty
    # and the new files that git does not ignore, which a diff leaves out.
    git -C "$repo" ls-files -z --others --exclude-standard |
        (cd "$repo" && tar --null --files-from=- -cf -) | tar -C "$clone" -xf -
)

echo "reproducible: packaging again in $clone (umask $other_umask; Windows: ${architectures[*]})"
started=$SECONDS
(
    umask "$other_umask"
    cd "$clone"
    scripts/package.sh
    scripts/package-windows.sh "${architectures[@]}"
) >"$work/rebuilt.txt" 2>"$work/rebuild.log" ||
    { tail -n 40 "$work/rebuild.log" >&2; fail "the second packaging failed"; }
echo "reproducible: packaged again in $((SECONDS - started)) s"

# Every line of the scripts' output, NAME=PATH, names an artefact.
rebuilt=()
while IFS= read -r line; do
    [[ -f ${line#*=} ]] && rebuilt+=("${line#*=}")
done <"$work/rebuilt.txt"
((${#rebuilt[@]})) || fail "the second packaging printed no artefact"

# An installer's entries, one a line: path, size and recorded time.
entries() {
    7z l -slt "$1" | sed -n '/^----------$/,$p' | awk -F ' = ' '
        $1 == "Path" { path = $2 }
        $1 == "Size" { size = $2 }
        $1 == "Modified" { print path ", " size " bytes, " ($2 == "" ? "no time" : $2) }'
}

# diffoscope's report of two files or folders; fails when it finds no difference.
diffoscope_report() {
    local status=0
    timeout 900 diffoscope --no-progress --exclude-directory-metadata=yes --text - "$1" "$2" \
        >"$work/diffoscope.txt" 2>&1 || status=$?
    head -n 300 "$work/diffoscope.txt" >&2
    ((status != 0))
}

# What differs between two files: for an installer that 7-Zip unpacks, the entries whose path,
# size or recorded time differ, and diffoscope's report of the unpacked contents; where these are
# the same, the difference is in the installer's own bytes (its script, its pages), and
# diffoscope's report of the two files shows it.
show_difference() {
    local a=$1 b=$2 name
    name=$(basename "$a")
    if [[ $name == *.exe ]] && 7z x -y -o"$work/unpacked/a/$name" "$a" >/dev/null &&
        7z x -y -o"$work/unpacked/b/$name" "$b" >/dev/null; then
        echo "reproducible: $name: entries that differ (path, size, recorded time):" >&2
        diff --label given --label rebuilt -U0 <(entries "$a") <(entries "$b") | head -n 60 >&2 ||
            true
        diffoscope_report "$work/unpacked/a/$name" "$work/unpacked/b/$name" && return
        echo "reproducible: $name: the same unpacked contents; the installers themselves:" >&2
    fi
    if [[ $name == *.msi ]]; then
        echo "reproducible: $name: the tables and streams that differ (msidiff):" >&2
        # (msidiff writes the streams that it compares into the current folder.)
        (mkdir -p "$work/msidiff" && cd "$work/msidiff" && msidiff "$a" "$b" 2>&1 | head -n 60 >&2) || true
    fi
    diffoscope_report "$a" "$b" || echo "reproducible: diffoscope shows no difference" >&2
}

differing=()
for artefact in "${rebuilt[@]}"; do
    name=$(basename "$artefact")
    original=${first[$name]:-}
    [[ -n $original ]] || fail "the second packaging made $name, which is not among the given artefacts"
    same=true
    if cmp -s "$original" "$artefact"; then
        echo "reproducible: $name is the same, byte for byte"
    else
        same=false
        echo "reproducible: $name differs between $original and $artefact:" >&2
        show_difference "$original" "$artefact"
        differing+=("$name")
    fi
    # The second build's checksum file verifies the first build's artefact, as a download's.
    sums=$(dirname "$artefact")/SHA256SUMS
    if ! grep -qF "  $name" "$sums" 2>/dev/null; then
        echo "reproducible: the second build's SHA256SUMS does not list $name" >&2
        differing+=("$name (not in SHA256SUMS)")
    elif $same &&
        ! (cd "$(dirname "$original")" && grep -F "  $name" "$sums" | sha256sum --check --quiet) >&2; then
        differing+=("$name (SHA256SUMS)")
    fi
    unset "first[$name]"
done
for name in "${!first[@]}"; do
    echo "reproducible: $name not built again here (the administrator's guide's check by hand compares it)"
done
((${#differing[@]} == 0)) || fail "not reproducible: ${differing[*]}"
echo "reproducible: every artefact built again is the same"
