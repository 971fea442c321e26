#!/bin/sh
# other_machine_dll.sh LIBRARY OUT
# Copies the DLL LIBRARY to OUT with the machine of its PE header set to ARM64 (0xAA64), a
# processor for which no panel is built.
set -eu
cp "$1" "$2"
# The PE header's offset is at 0x3c; the machine is the two bytes after its 4-byte signature.
offset=$(od -An -tu4 -j60 -N4 "$2" | tr -d ' ')
printf '\144\252' | dd of="$2" bs=1 seek=$((offset + 4)) conv=notrunc status=none
