#!/usr/bin/env bash
# clang-tidy over the project's own sources with the checks of .clang-tidy; any finding fails.
# Needs the compile databases of the default build and, for the fuzz target, of the fuzz build.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
# The builds make the compiler's warnings errors (-Werror in the compile databases); here the
# compiler's warnings are clang's, which the checks below do not include, and stay warnings.
tidy=(run-clang-tidy -quiet -extra-arg=-Wno-error)

"${tidy[@]}" -p build "$top/(app|controller|procedures|simulator|tests)/.*\.(cpp|c)$" >build/tidy.log 2>&1 &&
    "${tidy[@]}" -p build-fuzz "$top/fuzz/.*\.cpp$" >>build/tidy.log 2>&1 &&
    ! grep -qE '(warning|error):' build/tidy.log || {
    grep -E -A3 '(warning|error):' build/tidy.log >&2
    echo "clang-tidy found the problems above" >&2
    exit 1
}
echo "clang-tidy: clean"
