#!/usr/bin/env bash
# Builds the libFuzzer target of the Adv/Ph number reader with clang and runs it for a bounded time
# (default 30 s); any crash, sanitizer report or broken property fails, leaving the input in
# build-fuzz/ as crash-*.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build-fuzz/corpus
if ! build-fuzz/bin/byte_value_fuzzer -max_total_time="$seconds" -max_len=512 \
        -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/seeds >build-fuzz/fuzz.log 2>&1; then
    tail -n 40 build-fuzz/fuzz.log >&2
    echo "the fuzzer found a failing input; it is kept as build-fuzz/crash-*" >&2
    exit 1
fi
grep -E '^Done' build-fuzz/fuzz.log
