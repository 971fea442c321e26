#!/usr/bin/env bash
# Installs what is missing, builds, and runs everything headless: the whole test suite, the unit
# and window tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the panel
# cross-built for 64-bit and 32-bit Windows (with a Qt for Windows built from Debian's source on
# the first run) and run under Wine, the Debian package checked by Debian's own tools and run
# unpacked, the Windows installers installed, run, upgraded and removed under Wine, and deployed
# as deployment tools do (with the portable zips), the Windows Installer packages likewise, the
# signing with a throwaway key, the packaging done again elsewhere and compared byte for byte, a
# bounded fuzz run of the number reader, and clang-tidy.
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
package_output=$(scripts/package.sh)
deb=$(tail -n 1 <<<"$package_output")
tests/package/check_package.sh "$deb" build/bin/layout_targets

echo "== Windows installers (under Wine)"
windows_output=$(scripts/package-windows.sh)
# The artefact of the given kind (exe, msi, zip) and architecture (64, 32), by its name.
windows_artefact() { grep -E -- "/kestravo-example-[^/]*-win$2\.$1\$" <<<"$windows_output"; }
tests/package/check_windows_installer.sh "$(windows_artefact exe 64)" \
    build-win64/tests/recording/nmclib.dll build/bin/layout_targets
tests/package/check_windows_installer.sh "$(windows_artefact exe 32)" \
    build-win32/tests/recording/nmclib.dll build/bin/layout_targets
tests/package/check_windows_deployment.sh "$(windows_artefact exe 64)" \
    "$(windows_artefact exe 32)" build-win64/tests/recording/nmclib.dll \
    build-win32/tests/recording/nmclib.dll build/bin/layout_targets

echo "== Windows Installer packages (under Wine), and signing"
tests/package/check_windows_msi.sh "$(windows_artefact msi 64)" "$(windows_artefact msi 32)" \
    build-win64/tests/recording/nmclib.dll build-win32/tests/recording/nmclib.dll \
    build/bin/layout_targets
mapfile -t windows_artefacts < <(grep -E -- '-win(64|32)\.(exe|msi|zip)$' <<<"$windows_output")
tests/package/check_windows_signing.sh "${windows_artefacts[@]}"

echo "== reproducible packaging: everything packaged again elsewhere and compared"
mapfile -t artefacts < <(printf '%s\n%s\n' "$package_output" "$windows_output")
tests/package/check_reproducible.sh "x86_64 i686" "${artefacts[@]}"

echo "== fuzzing"
scripts/fuzz.sh 30

echo "== clang-tidy"
scripts/tidy.sh
