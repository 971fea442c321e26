#!/usr/bin/env bash
# Installs what is missing, builds, and runs everything headless: the whole test suite, the unit
# and window tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the panel
# cross-built for 64-bit and 32-bit Windows (with a Qt for Windows built from Debian's source on
# the first run) and run under Wine, the Debian package checked by Debian's own tools and run
# unpacked, the Windows installers installed, run, upgraded and removed under Wine, and deployed
# as deployment tools do (with the portable zips), the Windows Installer packages likewise, the
# signing with a throwaway key, the packaging done again elsewhere and compared byte for byte, a
# bounded fuzz run of the number reader, one short run of the benchmarks (figures only), and
# clang-tidy.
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

declare -A qt_architecture=([windows-x64]=x86_64 [windows-x86]=i686)
for preset in windows-x64 windows-x86; do
    echo "== Qt for Windows (${qt_architecture[$preset]}), built once and then reused"
    qt_prefix=$(scripts/qt-windows.sh "${qt_architecture[$preset]}" | tail -n 1)
    echo "== $preset (under Wine)"
    cmake --preset "$preset" -DKESTRAVO_QT_WINDOWS_PREFIX="$qt_prefix" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== Debian package"
# The packaging scripts print each artefact as NAME=PATH (deb; zip-, installer- and msi-win64 and
# -win32); the checks take each by its name.
printed=$(scripts/package.sh)
# The path printed under NAME; none, or more than one, ends the test command.
artefact() {
    local paths
    paths=$(sed -n "s/^$1=//p" <<<"$printed")
    if [[ -z $paths ]]; then
        echo "the packaging printed no artefact named $1" >&2
        return 1
    elif [[ $paths == *$'\n'* ]]; then
        echo "the packaging printed more than one artefact named $1" >&2
        return 1
    fi
    echo "$paths"
}
deb=$(artefact deb)
tests/package/check_package.sh "$deb" build/bin/layout_targets

echo "== Windows installers (under Wine)"
printed+=$'\n'$(scripts/package-windows.sh)
declare -A windows
for name in {zip,installer,msi}-win{64,32}; do
    windows[$name]=$(artefact "$name")
done
tests/package/check_windows_installer.sh "${windows[installer-win64]}" \
    build-win64/tests/recording/nmclib.dll build/bin/layout_targets
tests/package/check_windows_installer.sh "${windows[installer-win32]}" \
    build-win32/tests/recording/nmclib.dll build/bin/layout_targets
tests/package/check_windows_deployment.sh "${windows[installer-win64]}" \
    "${windows[installer-win32]}" build-win64/tests/recording/nmclib.dll \
    build-win32/tests/recording/nmclib.dll build/bin/layout_targets

echo "== Windows Installer packages (under Wine), and signing"
tests/package/check_windows_msi.sh "${windows[msi-win64]}" "${windows[msi-win32]}" \
    build-win64/tests/recording/nmclib.dll build-win32/tests/recording/nmclib.dll \
    build/bin/layout_targets
windows_artefacts=()
for name in {zip,installer,msi}-win{64,32}; do
    windows_artefacts+=("${windows[$name]}")
done
tests/package/check_windows_signing.sh "${windows_artefacts[@]}"

echo "== reproducible packaging: everything packaged again elsewhere and compared"
tests/package/check_reproducible.sh "x86_64 i686" "$deb" "${windows_artefacts[@]}"

echo "== benchmarks, built and run once: figures only, never a time limit"
bench/run.sh 2

echo "== fuzzing"
scripts/fuzz.sh 30

echo "== clang-tidy"
scripts/tidy.sh
