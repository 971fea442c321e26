#!/bin/sh
# version_needed.sh C_COMPILER DIR
# Makes in DIR a libnmclib.so of this architecture that needs version KESTRAVO_DEP_2 of
# libkestravo_dep.so, and beside it a libkestravo_dep.so that defines the same function under
# KESTRAVO_DEP_1 only, as an older copy of a dependency would: the loader finds both and refuses
# the library, since the version that it needs is not there.
set -eu
compiler=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
newer=$(mktemp -d)
trap 'rm -rf "$newer"' EXIT
echo 'int kestravo_dep(void) { return 2; }' >"$newer/dep.c"
for version in 1 2; do
    echo "KESTRAVO_DEP_$version { global: kestravo_dep; local: *; };" >"$newer/dep$version.map"
done
# The newer dependency, which the library is linked against, and the older one, which it meets.
"$compiler" -shared -fPIC -Wl,-soname,libkestravo_dep.so -Wl,--version-script="$newer/dep2.map" \
    -o "$newer/libkestravo_dep.so" "$newer/dep.c"
"$compiler" -shared -fPIC -Wl,-soname,libkestravo_dep.so -Wl,--version-script="$newer/dep1.map" \
    -o "$dir/libkestravo_dep.so" "$newer/dep.c"
echo 'int kestravo_dep(void); int kestravo_needs_dep(void) { return kestravo_dep(); }' \
    >"$newer/needs.c"
"$compiler" -shared -fPIC -o "$dir/libnmclib.so" "$newer/needs.c" -Wl,--no-as-needed \
    -L"$newer" -lkestravo_dep -Wl,-rpath,'$ORIGIN'
