#!/bin/sh
# delay_directory_dll.sh LIBRARY OUT NM OBJDUMP
# Copies the DLL LIBRARY, built with a delay-load import library of binutils (whose linker leaves
# the delay-import directory of the headers empty), to OUT with that directory entered in its
# headers as MSVC's linker enters it: the address of its delay-load descriptor, one descriptor long.
set -eu
cp "$1" "$2"
descriptor=$("$3" "$2" | awk '/__DELAY_IMPORT_DESCRIPTOR_/ { print $1; exit }')
base=$("$4" -p "$2" | awk '$1 == "ImageBase" { print $2; exit }')
[ -n "$descriptor" ] && [ -n "$base" ] || { echo "no delay-load descriptor in $1" >&2; exit 1; }
rva=$((0x$descriptor - 0x$base))
# The optional header follows the 4-byte signature and the 20-byte file header; its data
# directories start at 112 (PE32+) or 96 (PE32) bytes into it, 8 bytes each; the delay-import
# directory is the 14th.
header=$(od -An -tu4 -j60 -N4 "$2" | tr -d ' ')
magic=$(od -An -tu2 -j$((header + 24)) -N2 "$2" | tr -d ' ')
if [ "$magic" = 523 ]; then first=112; else first=96; fi
le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))\\$(printf %03o $((($1 >> 16) & 255)))\\$(printf %03o $((($1 >> 24) & 255)))"; }
{ le32 "$rva"; le32 32; } | dd of="$2" bs=1 seek=$((header + 24 + first + 13 * 8)) conv=notrunc status=none
