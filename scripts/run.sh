#!/usr/bin/env bash
# Installs what is missing, builds, and opens the panel against the simulated controller, through
# its simulated launcher, which opens the simulator by its place.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    echo "kestravo-example needs a display and none is set (DISPLAY is empty); on a machine without one, run it under a virtual X server: xvfb-run -a scripts/run.sh" >&2
    exit 1
fi
exec build/bin/kestravo-example-simulated
