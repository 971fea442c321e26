#!/usr/bin/env bash
# The installed Windows programs carry the panel's icon, as made at build time, and a version
# resource with the product's name, its version and a description of each program.
#
#   check_resources.sh PREFIX ICON VERSION
set -euo pipefail

prefix=$(realpath "$1")
icon=$2
version=$3

fail() { echo "resources: $*" >&2; exit 1; }
command -v wrestool >/dev/null || fail "needs 'wrestool' (icoutils), which scripts/install-deps.sh installs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A description=(
    [kestravo-example]="Kestravo Example"
    [kestravo-example-simulated]="Kestravo Example (simulated controller)"
)
for program in "${!description[@]}"; do
    exe=$prefix/bin/$program.exe
    # wrestool puts the icon's images back together as an .ico file (followed by the group
    # resource itself, which is not compared).
    wrestool -x --type=group_icon "$exe" >"$work/icon.ico"
    cmp -s -n "$(stat -c %s "$icon")" "$work/icon.ico" "$icon" ||
        fail "$program.exe does not carry the icon $icon"
    # The version resource's strings are UTF-16; each key is followed by its value.
    wrestool -x --raw --type=version "$exe" | strings -e l -n 1 >"$work/version.txt"
    for pair in "ProductName=Kestravo Example" "ProductVersion=$version" "FileVersion=$version" \
        "FileDescription=${description[$program]}" "OriginalFilename=$program.exe"; do
        grep -A1 -x -F "${pair%%=*}" "$work/version.txt" | tail -n1 | grep -qx -F "${pair#*=}" ||
            fail "$program.exe: the version resource lacks ${pair%%=*} \"${pair#*=}\"; it holds: $(tr '\n' '|' <"$work/version.txt")"
    done
done
echo "resources: both programs carry the icon and their version resource"
