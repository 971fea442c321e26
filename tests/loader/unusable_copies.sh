#!/bin/sh
# unusable_copies.sh C_COMPILER LIBRARY OTHER_MACHINE_DIR UNLOADABLE_DIR
# Makes two libraries named libnmclib.so: a copy of LIBRARY whose ELF header names no machine (a
# library of another architecture, as the loader sees it), and one of this architecture that
# needs a library which is nowhere to be found, so that it cannot be loaded.
set -eu
compiler=$1 library=$2 other=$3/libnmclib.so unloadable=$4/libnmclib.so
mkdir -p "$3" "$4"
cp "$library" "$other"
# e_machine: the two bytes at offset 18.
printf '\000\000' | dd of="$other" bs=1 seek=18 conv=notrunc status=none
absent=$(mktemp -d)
trap 'rm -rf "$absent"' EXIT
echo 'int kestravo_absent(void) { return 0; }' >"$absent/absent.c"
"$compiler" -shared -fPIC -o "$absent/libkestravo_absent.so" "$absent/absent.c"
echo 'int kestravo_needs_absent(void) { return 1; }' >"$absent/needs.c"
"$compiler" -shared -fPIC -o "$unloadable" "$absent/needs.c" -Wl,--no-as-needed \
    -L"$absent" -lkestravo_absent
