#!/usr/bin/env bash
# Checks the Debian package as Debian's own tools and a user would, without installing it onto
# this machine: lintian, the desktop entries, the AppStream metadata, the manual page, whether apt
# could install it here, and the unpacked package's panel in a private X server.
#
#   check_package.sh DEB LAYOUT_TARGETS
set -euo pipefail

deb=$(realpath "$1")
export layout_targets=$(realpath "$2")
source "$(dirname "$0")/../e2e/x11_session.sh"

# lintian: no errors and no warnings (the package's overrides carry their reasons).
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]:' "$work/lintian.log" || cat "$work/lintian.log")"
echo "package: lintian passes ($(grep -c '^I:' "$work/lintian.log" || true) informational remarks)"

tree=$work/tree
dpkg-deb -x "$deb" "$tree"
id=org.kestravo.KestravoExample

for entry in "$tree/usr/share/applications/"*.desktop; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $(basename "$entry"): $out"
    [[ -z $out ]] || fail "desktop-file-validate $(basename "$entry"): $out"
done
[[ -f $tree/usr/share/applications/$id.desktop && -f $tree/usr/share/applications/$id.Simulated.desktop ]] ||
    fail "the package lacks a desktop entry"
[[ -f $tree/usr/share/icons/hicolor/scalable/apps/$id.svg ]] || fail "the package lacks the icon"
echo "package: the desktop entries validate"

metainfo=$tree/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
! grep -qE '^[EW]:' "$work/appstream.log" || fail "appstreamcli: $(cat "$work/appstream.log")"
echo "package: the AppStream metadata validates"

for page in "$tree/usr/share/man/man1/"*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "the manual page $(basename "$page") renders with warnings: $warnings"
done
echo "package: the manual pages render without warnings"

# --reinstall: apt answers the same whether or not this version is installed already.
apt-get install --reinstall --simulate "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt cannot install the package: $(cat "$work/apt.log")"
grep -q '^Inst kestravo-example ' "$work/apt.log" || fail "apt would not install the package: $(cat "$work/apt.log")"
echo "package: apt-get install --simulate resolves"

# The window's class is the StartupWMClass of the program's own desktop entry, by which the
# desktop ties the window to its menu entry and icon.
expect_class_of() {
    local entry=$tree/usr/share/applications/$1.desktop class
    class=$(grep '^StartupWMClass=' "$entry" | cut -d= -f2)
    [[ -n $class ]] || fail "$(basename "$entry") has no StartupWMClass"
    xprop -id "$panel" WM_CLASS | grep -q "\"$class\"" ||
        fail "the window's class $(xprop -id "$panel" WM_CLASS) does not match $(basename "$entry")'s $class"
}

# The unpacked panel through its simulated launcher: its caption names the simulator, a start-up
# press reaches the packaged simulated controller (no message box), and Exit ends it with status 0.
start_simulated_panel -u LD_LIBRARY_PATH "$tree/usr/bin/kestravo-example-simulated"
expect_class_of $id.Simulated
# The window manager's hints: decorations (third field) without the maximise button (0x40).
decorations=$(xprop -id "$panel" _MOTIF_WM_HINTS | awk -F'[=,]' '{print $4}')
(((decorations & 0x40) == 0)) || fail "the window still asks for a maximise button"
click_control Com1
click_control Brush
click_control Init
click_control Exit
wait_for_panel_exit_without_box "the simulated launcher's panel showed a message box"
[[ $status -eq 0 ]] || fail "the simulated launcher's panel ended with status $status"
echo "package: the simulated launcher's panel names the simulator and starts up against the packaged one"

# The plain program from the same tree, with no controller library on the search path: its
# caption is exactly the panel's.
start_panel -u LD_LIBRARY_PATH "$tree/usr/bin/kestravo-example"
expect_class_of $id
click_control Com1
click_control Brush
click_control Init
answer_message enter
wait_for_panel_exit
[[ $status -eq 1 ]] || fail "the plain program ended with status $status, not 1, without a library"
echo "package: the plain program reports a missing controller library"
