#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them side by side, printing ratios:
#   1. start-up, exec to first paint and resident memory, panel against two floors of the
#      toolkit's: the same 22 widgets made by hand, and a bare Qt window with one label, under
#      Xvfb, in one run with the starts taking turns;
#   2. the binding's cost per call once bound, against a plain function pointer;
#   3. a click's own cost through the real window, for each procedure button.
#   bench/run.sh [ROUNDS]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}

scripts/install-deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin=build-bench/bin
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/startup_driver" "$bin/panel_startup" "$bin/widgets_startup" "$bin/floor_startup" "$rounds"
echo

# The median of five repetitions of each benchmark, in ns, as NAME VALUE lines.
medians() {
    "$@" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null |
        awk -F, '$1 ~ /_median"?$/ {gsub(/"/, "", $1); sub(/_median$/, "", $1); print $1, $3}'
}

echo "binding, per call once bound (median of 5):"
medians "$bin/binding_bench" | awk '
    {ns[$1] = $2; order[NR] = $1}
    END {
        floor = ns["PlainFunctionPointer"]
        for (i = 1; i <= NR; ++i)
            printf "  %-26s %6.2f ns  ratio %.3f\n", order[i], ns[order[i]], ns[order[i]] / floor
    }'
echo
echo "a click through the window, no-op library (median of 5):"
QT_QPA_PLATFORM=offscreen medians "$bin/click_bench" | awk '{printf "  %-26s %6.2f us\n", $1, $2 / 1000}'
