#!/usr/bin/env bash
# Walks the imports of every .exe and .dll of an installed Windows panel and fails on a DLL that a
# clean Windows would not have: one that is neither installed beside the programs nor one of
# Windows' own (an API set, or a DLL for which the compiler has an import library). Also fails on a DLL installed
# beside the programs that nothing imports, and on an installed file that refers to a path of the
# build machine.
#
#   check_imports.sh PREFIX OBJDUMP SYSTEM_IMPORT_LIBRARY_DIR BUILD_DIR
set -euo pipefail

prefix=$(realpath "$1")
objdump=$2
system_dir=$3
build_dir=$(realpath "$4")

fail() { echo "imports: $*" >&2; exit 1; }

bin=$prefix/bin
[[ -f $bin/kestravo-example.exe && -f $bin/kestravo-example-simulated.exe ]] ||
    fail "the programs are not installed in $bin"
[[ -f $bin/platforms/qwindows.dll ]] || fail "the platform plug-in platforms/qwindows.dll is not installed"
compgen -G "$bin/styles/*.dll" >/dev/null || fail "no style plug-in is installed in styles/"

lower() { tr '[:upper:]' '[:lower:]'; }
declare -A beside imported
while read -r dll; do beside[$(basename "$dll" | lower)]=1; done < <(find "$bin" -maxdepth 1 -iname '*.dll')

checked=0
while read -r file; do
    while read -r dll; do
        name=$(lower <<<"$dll")
        imported[$name]=1
        # Windows' own: an API set, or a DLL that the compiler has an import library for.
        if [[ -z ${beside[$name]:-} && $name != api-ms-win-* && $name != ext-ms-* &&
            ! -f $system_dir/lib${name%.dll}.a ]]; then
            fail "${file#"$prefix"/} needs $dll, which is neither installed beside the programs nor one of Windows' own"
        fi
    done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
    checked=$((checked + 1))
done < <(find "$prefix" -type f \( -iname '*.exe' -o -iname '*.dll' \))

for dll in "${!beside[@]}"; do
    [[ -n ${imported[$dll]:-} ]] || fail "bin/$dll is installed, but nothing imports it"
done

if grep -rlF -e "$build_dir" "$prefix" >"${TMPDIR:-/tmp}/imports-$$.txt"; then
    fail "installed files refer to the build folder $build_dir: $(tr '\n' ' ' <"${TMPDIR:-/tmp}/imports-$$.txt")"
fi
rm -f "${TMPDIR:-/tmp}/imports-$$.txt"
echo "imports: every DLL that the $checked installed programs and libraries import is installed or Windows' own"
