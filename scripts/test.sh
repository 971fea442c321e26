#!/usr/bin/env bash
# Installs what is missing, builds, and runs everything headless: the whole test suite, the unit
# and window tests again under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run
# of the number reader, and clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

echo "== build and test"
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default

echo "== sanitizers"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan

echo "== fuzzing"
scripts/fuzz.sh 30

echo "== clang-tidy"
scripts/tidy.sh
