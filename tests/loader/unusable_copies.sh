#!/bin/sh
# unusable_copies.sh C_COMPILER LIBRARY DIR
# Makes, each in a folder of its own under DIR, files named libnmclib.so that the loader finds but
# cannot use:
#   other-machine/   a copy of LIBRARY whose ELF header names no machine, which the loader passes
#                    over in a search
#   other-class/     a copy of LIBRARY marked as 32-bit, which the loader refuses as of the wrong
#                    ELF class
#   unloadable/      a library of this architecture that needs a library which is nowhere to be
#                    found
#   refused/         a copy of LIBRARY whose ELF header names an ELF version that the loader does
#                    not know
#   directory/, empty/, text/   a folder, an empty file and a text file of that name
#   pipe/        a named pipe of that name, which the loader would open and wait on for a writer
#   other-soname/   a library of this architecture that names itself libnmclib.so.1 (its SONAME)
#   damaged-dependency/   a library of this architecture that needs libkestravo_cut.so, which lies
#                beside it cut off after 700 bytes: the loader would map it beyond its end
set -eu
compiler=$1 library=$2 dir=$3
for folder in other-machine other-class unloadable refused directory empty text pipe damaged-dependency other-soname; do
    rm -rf "${dir:?}/$folder"
    mkdir -p "$dir/$folder"
done
cp "$library" "$dir/other-machine/libnmclib.so"
# e_machine: the two bytes at offset 18.
printf '\000\000' | dd of="$dir/other-machine/libnmclib.so" bs=1 seek=18 conv=notrunc status=none
cp "$library" "$dir/other-class/libnmclib.so"
# EI_CLASS, at offset 4: 1 is ELFCLASS32.
printf '\001' | dd of="$dir/other-class/libnmclib.so" bs=1 seek=4 conv=notrunc status=none
cp "$library" "$dir/refused/libnmclib.so"
# EI_VERSION, at offset 6: 1 is the only version there is.
printf '\000' | dd of="$dir/refused/libnmclib.so" bs=1 seek=6 conv=notrunc status=none
mkdir "$dir/directory/libnmclib.so"
: >"$dir/empty/libnmclib.so"
mkfifo "$dir/pipe/libnmclib.so"
printf 'This is not a library, only a text file of that name, long enough for a header.\n' \
    >"$dir/text/libnmclib.so"
absent=$(mktemp -d)
trap 'rm -rf "$absent"' EXIT
echo 'int kestravo_absent(void) { return 0; }' >"$absent/absent.c"
"$compiler" -shared -fPIC -o "$absent/libkestravo_absent.so" "$absent/absent.c"
echo 'int kestravo_needs_absent(void) { return 1; }' >"$absent/needs.c"
"$compiler" -shared -fPIC -o "$dir/unloadable/libnmclib.so" "$absent/needs.c" -Wl,--no-as-needed \
    -L"$absent" -lkestravo_absent
echo 'int kestravo_cut(void) { return 0; }' >"$absent/cut.c"
"$compiler" -shared -fPIC -o "$absent/libkestravo_cut.so" "$absent/cut.c"
echo 'int kestravo_needs_cut(void) { return 1; }' >"$absent/needs_cut.c"
"$compiler" -shared -fPIC -o "$dir/damaged-dependency/libnmclib.so" "$absent/needs_cut.c" \
    -Wl,--no-as-needed -L"$absent" -lkestravo_cut
head -c 700 "$absent/libkestravo_cut.so" >"$dir/damaged-dependency/libkestravo_cut.so"
"$compiler" -shared -fPIC -o "$dir/other-soname/libnmclib.so" "$absent/cut.c" \
    -Wl,-soname,libnmclib.so.1
