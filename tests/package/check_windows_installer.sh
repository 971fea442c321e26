#!/usr/bin/env bash
# Installs, runs, upgrades and removes the Windows installer silently under Wine, as an operator or
# a deployment tool would, in one fresh Wine prefix of its own (a 64-bit Windows, where the 32-bit
# installer goes to Program Files (x86)), with the panel shown in a private X server:
#
#   1. a silent install (/S): the files in Program Files, no nmclib.dll beside the panel, the
#      licence texts of what it ships (naming the Qt that the build used), the Start-menu folder
#      "Kestravo Example (64-bit)" (or 32-bit) with exactly its two links to the installed
#      programs, the uninstall entry of that name;
#   2. the simulated controller's Start-menu link: start-up, gains, enable and Read Position succeed
#      against the simulator, and Exit ends the panel with status 0;
#   3. the panel's Start-menu link, with a recording nmclib.dll put beside the program by the
#      operator: the library receives NmcInit;
#   4. an installer of the next patch version, packed from the same build, over the first: one
#      uninstall entry, with the new version, and the operator's library untouched (the upgrade of
#      an installation elsewhere, and what the installers refuse, are checked by
#      check_windows_deployment.sh);
#   5. a silent uninstall, whose status is its outcome: no file, folder, link or registry key of the
#      panel stays, except the operator's nmclib.dll, which the uninstaller leaves where the operator
#      put it, unchanged, and the record of the folder as a former installation.
#
#   check_windows_installer.sh INSTALLER RECORDING_NMCLIB_DLL LAYOUT_TARGETS
#
# INSTALLER is kestravo-example-VERSION-win64.exe or -win32.exe in the build folder that made it
# (scripts/package-windows.sh); RECORDING_NMCLIB_DLL is the recording test library of the same
# architecture.
set -euo pipefail

installer=$(realpath "$1")
recording_dll=$(realpath "$2")
export layout_targets=$(realpath "$3")
build=$(dirname "$installer")
name=$(basename "$installer" .exe)
version=${name#kestravo-example-}
version=${version%-win*}
bits=${name##*-win}
case $bits in
    64) program_files="Program Files" other_program_files="Program Files (x86)" pe=PE32+ ;;
    32) program_files="Program Files (x86)" other_program_files="Program Files" pe=PE32 ;;
    *) echo "not a Windows installer's name: $name" >&2; exit 2 ;;
esac

source "$(dirname "$0")/../e2e/x11_session.sh"
source "$(dirname "$0")/wine_panel.sh"
unset QT_QPA_PLATFORM

# --- The Wine prefix ---------------------------------------------------------------------------------

# No menu entries of the host for the links that the installer makes, and no prompts for Wine's
# .NET and HTML engines.
export WINEPREFIX=$build/installer-test-prefix WINEDEBUG=-all \
    WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
wineserver --kill 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One Wine server for all the steps, which would otherwise start and stop one per program.
wineserver --persistent
trap 'wineserver --kill 2>/dev/null || true; cleanup' EXIT
wine wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot: $(cat "$work/wineboot.log")"

drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/$program_files/Kestravo Example"
windows_install_dir="C:\\$program_files\\Kestravo Example"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The name of this architecture's panel: its entry's, its Start-menu folder's and its link's.
name="Kestravo Example ($bits-bit)"
simulated_name="Kestravo Example ($bits-bit, simulated controller)"
# The panel's registry view: the 32-bit one for the 32-bit panel on 64-bit Windows.
view=/reg:$bits

# Every file and folder outside Windows' own and the temporary folders.
snapshot() {
    (cd "$drive_c" && find "Program Files" "Program Files (x86)" ProgramData users \
        -path '*/Temp' -prune -o -print | sort)
}
# Every line of the machine's and the users' registry that mentions the panel. The Wine server
# writes the registry into the prefix when it ends.
registry_traces() {
    wineserver --kill
    wineserver --wait 2>/dev/null || true
    grep -i kestravo "$WINEPREFIX"/*.reg || true
}
# One value of the uninstall entry in the panel's view, or nothing.
uninstall_value() {
    wine reg query "$uninstall_key\\$name" /v "$1" $view 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_SZ *//p"
}
# How many uninstall entries, in either view, carry a name of the panel.
uninstall_entries() {
    local view count=0
    for view in /reg:64 /reg:32; do
        count=$((count + $(wine reg query "$uninstall_key" /s $view 2>/dev/null | tr -d '\r' |
            grep -cE '^ *DisplayName *REG_SZ *Kestravo Example( \([0-9]+-bit\))?$' || true)))
    done
    echo "$count"
}

snapshot >"$work/before.txt"

# --- 1. The silent install ---------------------------------------------------------------------------

wine "$installer" /S || fail "the silent install failed with status $?"

for file in bin/kestravo-example.exe bin/kestravo-example-simulated.exe bin/simulator/nmclib.dll \
    bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/platforms/qwindows.dll Uninstall.exe; do
    [[ -f $install_dir/$file ]] || fail "the install lacks $windows_install_dir\\${file//\//\\}"
done
[[ ! -e $install_dir/bin/nmclib.dll ]] || fail "the installer put an nmclib.dll beside the panel"
for program in kestravo-example kestravo-example-simulated; do
    file -b "$install_dir/bin/$program.exe" | grep -q "^$pe " ||
        fail "$program.exe is not a $bits-bit program: $(file -b "$install_dir/bin/$program.exe")"
done
[[ ! -e "$drive_c/$other_program_files/Kestravo Example" ]] ||
    fail "the $bits-bit installer also wrote into $other_program_files"

# The licences: ours, Qt's notices and the licence texts they name, the GCC runtime's exception.
licenses=$install_dir/licenses
declare -A license_text=(
    [LICENSE.txt]='Permission is hereby granted, free of charge'
    [Qt-copyright.txt]='License: LGPL-3 or GPL-2'
    [LGPL-3.txt]='GNU LESSER GENERAL PUBLIC LICENSE'
    [GPL-3.txt]='Version 3, 29 June 2007'
    [GPL-2.txt]='Version 2, June 1991'
    [GCC-RUNTIME-LIBRARY-EXCEPTION.txt]='GCC RUNTIME LIBRARY EXCEPTION'
    [GCC-copyright.txt]='GCC Runtime Library Exception'
    [mingw-w64-copyright.txt]='winpthreads'
)
for file in "${!license_text[@]}"; do
    grep -qF "${license_text[$file]}" "$licenses/$file" 2>/dev/null ||
        fail "the installed licences lack $file with \"${license_text[$file]}\""
done
# The third-party notice names the Debian source of exactly the Qt that the build used.
qt_version=$(sed -n 's|^Qt6_DIR:PATH=.*/qt6-windows/\(.*\)-r[0-9]*-[^-/]*/lib/cmake/Qt6$|\1|p' "$build/CMakeCache.txt")
[[ -n $qt_version ]] || fail "the build's Qt is not one of scripts/qt-windows.sh"
grep -qF "qt6-base $qt_version" "$licenses/THIRD-PARTY.txt" ||
    fail "THIRD-PARTY.txt does not name qt6-base $qt_version, which the DLLs were built from"
grep -qF 'GCC Runtime Library Exception' "$licenses/THIRD-PARTY.txt" ||
    fail "THIRD-PARTY.txt does not name the GCC Runtime Library Exception"
echo "installer ($bits-bit): installs into $windows_install_dir, with the licences, no nmclib.dll beside the panel"

# The Start-menu folder holds the two links, each to its program, and nothing else.
menu="$start_menu/$name"
links=$(cd "$menu" 2>/dev/null && LC_ALL=C ls) || fail "the install made no Start-menu folder \"$name\""
expected_links=$(printf '%s\n' "$name.lnk" "$simulated_name.lnk")
[[ $links == "$expected_links" ]] || fail "the Start-menu folder holds: $links"
declare -A link_program=(["$name"]=kestravo-example ["$simulated_name"]=kestravo-example-simulated)
for link in "${!link_program[@]}"; do
    expected="$windows_install_dir\\bin\\${link_program[$link]}.exe"
    [[ $(link_target "$menu/$link.lnk") == "$expected" ]] ||
        fail "the link \"$link\" leads to \"$(link_target "$menu/$link.lnk")\", not to $expected"
done

[[ $(uninstall_value DisplayName) == "$name" ]] ||
    fail "the uninstall entry's display name is \"$(uninstall_value DisplayName)\", not $name"
[[ $(uninstall_value DisplayVersion) == "$version" ]] ||
    fail "the uninstall entry's version is \"$(uninstall_value DisplayVersion)\", not $version"
[[ $(uninstall_value Publisher) == "the Kestravo Example developers" ]] ||
    fail "the uninstall entry's publisher is \"$(uninstall_value Publisher)\""
[[ $(uninstall_value DisplayIcon) == "$windows_install_dir\\bin\\kestravo-example.exe" ]] ||
    fail "the uninstall entry's icon is \"$(uninstall_value DisplayIcon)\""
uninstaller=$(uninstall_value UninstallString)
[[ $uninstaller == "\"$windows_install_dir\\Uninstall.exe\"" ]] ||
    fail "the uninstall entry runs \"$uninstaller\""
[[ $(uninstall_entries) -eq 1 ]] || fail "$(uninstall_entries) uninstall entries carry the panel's name"
echo "installer ($bits-bit): two Start-menu links to the installed programs, one uninstall entry $version by the Kestravo Example developers"

# --- 2. The simulated controller, from its Start-menu link ------------------------------------------

# A Start-menu link's program is started directly, as a click on the link does: Wine's
# "start /wait" with a link returns at once with status 0, which would hide its exit status.
simulated_sequence_runs "$(link_target "$menu/$simulated_name.lnk")"
echo "installer ($bits-bit): the simulated controller's link runs the sequence up to Read Position; Exit ends with status 0"

# --- 3. The operator's library beside the panel ------------------------------------------------------

cp "$recording_dll" "$install_dir/bin/nmclib.dll"
panel_sends_init "$(link_target "$menu/$name.lnk")" "$work/calls.txt"
echo "installer ($bits-bit): the panel's link uses the nmclib.dll beside the program"

# --- 4. An upgrade to the next patch version ---------------------------------------------------------

if [[ $version == *.*.* ]]; then
    upgrade_version=${version%.*}.$((${version##*.} + 1))
else
    upgrade_version=$version.1
fi
upgrade_name=kestravo-example-$upgrade_version-win$bits
(cd "$build" && cpack -G NSIS -B "$work/upgrade" -D CPACK_PACKAGE_VERSION="$upgrade_version" \
    -D CPACK_PACKAGE_FILE_NAME="$upgrade_name" -D CPACK_NSIS_COMPRESSOR=zlib -D CPACK_KESTRAVO_PORTABLE_ZIP=OFF) >"$work/cpack.log" 2>&1 ||
    fail "packing version $upgrade_version failed: $(cat "$work/cpack.log")"
wine "$work/upgrade/$upgrade_name.exe" /S || fail "the silent upgrade failed with status $?"
[[ $(uninstall_entries) -eq 1 ]] || fail "after the upgrade, $(uninstall_entries) uninstall entries carry the panel's name"
[[ $(uninstall_value DisplayVersion) == "$upgrade_version" ]] ||
    fail "after the upgrade the uninstall entry's version is \"$(uninstall_value DisplayVersion)\", not $upgrade_version"
[[ -f $install_dir/bin/kestravo-example.exe && -f $install_dir/Uninstall.exe ]] ||
    fail "the upgrade left no panel in $windows_install_dir"
cmp -s "$recording_dll" "$install_dir/bin/nmclib.dll" || fail "the upgrade changed or removed the operator's nmclib.dll"
echo "installer ($bits-bit): $upgrade_version over $version leaves one uninstall entry, $upgrade_version, and the operator's nmclib.dll"

# --- 5. The silent uninstall -------------------------------------------------------------------------

# Uninstall.exe waits for the uninstaller, which runs from a copy in the temporary folder: once it
# has ended with status 0, the panel is gone.
wine "${uninstaller//\"/}" /S || fail "the silent uninstall failed with status $?"
[[ ! -e $install_dir/Uninstall.exe && -z $(uninstall_value DisplayName) && ! -e $menu ]] ||
    fail "the silent uninstall ended before it removed the uninstaller, the entry and the Start-menu folder"

cmp -s "$recording_dll" "$install_dir/bin/nmclib.dll" || fail "the uninstaller changed or removed the operator's nmclib.dll"
snapshot >"$work/after.txt"
printf '%s\n' "$program_files/Kestravo Example" "$program_files/Kestravo Example/bin" \
    "$program_files/Kestravo Example/bin/nmclib.dll" >"$work/operator.txt"
left=$(comm -13 "$work/before.txt" "$work/after.txt" | comm -23 - <(sort "$work/operator.txt"))
[[ -z $left ]] || fail "the uninstall left behind: $left"
# What the registry keeps: the folder, recorded as a former installation since the operator's
# nmclib.dll stays in its bin\, and the removal of Uninstall.exe's temporary folder at the next
# restart (Windows deletes no running program's file). Nothing else.
traces=$(registry_traces)
former="\"$(sed 's/\\/\\\\/g' <<<"$windows_install_dir")\"=\"$upgrade_version\""
grep -qF "$former" <<<"$traces" || fail "the uninstall did not record the folder with the operator's nmclib.dll: $traces"
pending=$(grep -F '"PendingFileRenameOperations"' <<<"$traces" || true)
[[ -z $pending || $(sed 's/\\\\Temp\\\\kestravo-uninstall-[0-9]*-[0-9]*//g' <<<"$pending" | grep -ci kestravo) -eq 0 ]] ||
    fail "the uninstall left files to remove at the next restart other than its temporary folder: $pending"
traces=$(grep -vF -e "Kestravo Example ($bits-bit)\\\\Uninstalled folders]" -e "$former" \
    -e '"PendingFileRenameOperations"' <<<"$traces" || true)
[[ -z $traces ]] || fail "the uninstall left in the registry: $traces"
echo "installer ($bits-bit): the silent uninstall removes every file, link and key of the panel and leaves the operator's nmclib.dll, its folder recorded"
