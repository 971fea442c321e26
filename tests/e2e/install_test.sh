#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the panel from there: through the simulated
# launcher it must use the installed simulated controller, with nothing on LD_LIBRARY_PATH; the
# program itself carries no run path, in the build tree or installed, so the loader never searches
# the working folder or the simulator's folder for it.
#
#   install_test.sh BUILD_DIR PREFIX
set -euo pipefail

build=$(realpath "$1")
prefix=$(realpath -m "$2")

source "$(dirname "$0")/x11_session.sh"

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed: $(cat "$work/install.log")"
desktop=share/applications/org.kestravo.KestravoExample.desktop
for file in bin/kestravo-example bin/kestravo-example-simulated "$desktop" \
    share/applications/org.kestravo.KestravoExample.Simulated.desktop \
    share/icons/hicolor/scalable/apps/org.kestravo.KestravoExample.svg \
    share/metainfo/org.kestravo.KestravoExample.metainfo.xml share/man/man1/kestravo-example.1.gz \
    share/man/man1/kestravo-example-simulated.1.gz share/doc/kestravo-example/copyright; do
    [[ -f $prefix/$file ]] || fail "the install lacks $file"
done
library=$(find "$prefix" -name libnmclib.so -print -quit)
[[ -n $library ]] || fail "the install lacks libnmclib.so"
[[ $(dirname "$library") != "$prefix/bin" ]] || fail "libnmclib.so was installed beside the program, not in a library folder"
grep -qx 'Exec=kestravo-example' "$prefix/$desktop" ||
    fail "the desktop entry does not start kestravo-example"
for program in "$build/bin/kestravo-example" "$prefix/bin/kestravo-example"; do
    paths=$(readelf -d "$program" | grep -E '\((RUNPATH|RPATH)\)' || true)
    [[ -z $paths ]] || fail "$program has a run path: $paths"
done

# A start-up press goes through NmcInit and NmcGetModType, and Exit through NmcShutdown: only a
# found library lets the panel end with success and without a message box.
start_simulated_panel -u LD_LIBRARY_PATH "$prefix/bin/kestravo-example-simulated"
click_control Com1
click_control Brush
click_control Init
click_control Exit
wait_for_panel_exit_without_box "the simulated launcher's panel showed a message box; it could not use $library"
[[ $status -eq 0 ]] || fail "the installed panel ended with status $status"
echo "install: the panel runs from $prefix with its own controller library"
