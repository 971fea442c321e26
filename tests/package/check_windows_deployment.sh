#!/usr/bin/env bash
# Deploys the Windows installers and the portable zips as deployment tools and operators do, under
# Wine, each case in a fresh prefix (a copy of one 64-bit Windows prefix made at the start), with
# the panel in a private X server. Every installer and uninstaller runs silently, and no window may
# show while it runs. The table of cases is at the end; each runs for the architectures it names.
#
#   check_windows_deployment.sh INSTALLER64 INSTALLER32 RECORDING64 RECORDING32 LAYOUT_TARGETS \
#       [CASE...]
#
# The installers are those of scripts/package-windows.sh, in the build folders that made them, each
# with the portable zip of the same name beside it (an installer of the next patch version is
# packed from each build); RECORDING64/32 are the recording test libraries of the two
# architectures. CASE names run only those cases.
set -euo pipefail

declare -A installer zip recording newer_installer
installer[64]=$(realpath "$1") installer[32]=$(realpath "$2")
zip[64]=${installer[64]%.exe}.zip zip[32]=${installer[32]%.exe}.zip
recording[64]=$(realpath "$3") recording[32]=$(realpath "$4")
export layout_targets=$(realpath "$5")
shift 5
only=" $* "

here=$(dirname "$(realpath "$0")")
source "$here/../e2e/x11_session.sh"
source "$here/wine_panel.sh"
start_package_check "${installer[64]}"

# --- The installers of the next version ----------------------------------------------------------------

# The installers of the next patch version, packed from the same builds (zlib: quicker to pack).
# KESTRAVO_DEPLOYMENT_BITS (64 or 32) runs one architecture's cases only, and packs only its
# installer.
run_bits=${KESTRAVO_DEPLOYMENT_BITS:-64 32}
packing=()
for bits in $run_bits; do
    build=$(dirname "${installer[$bits]}")
    name=kestravo-example-$newer-win$bits
    newer_installer[$bits]=$work/newer$bits/$name.exe
    (cd "$build" && cpack -G NSIS -B "$work/newer$bits" -D CPACK_PACKAGE_VERSION="$newer" \
        -D CPACK_PACKAGE_FILE_NAME="$name" -D CPACK_NSIS_COMPRESSOR=zlib -D CPACK_KESTRAVO_PORTABLE_ZIP=OFF) >"$work/cpack$bits.log" 2>&1 &
    packing+=($!)
done
wait "${packing[@]}" || true
for bits in $run_bits; do
    [[ -f ${newer_installer[$bits]} ]] || fail "packing version $newer failed: $(cat "$work/cpack$bits.log")"
done

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The names and places of one architecture's panel.
use_architecture() {
    bits=$1
    name="Kestravo Example ($bits-bit)"
    case $bits in
        64) program_files="Program Files" ;;
        32) program_files="Program Files (x86)" ;;
    esac
    default_folder="C:\\$program_files\\Kestravo Example"
    menu="$start_menu/$name"
    key="$uninstall_key\\$name"
    settings_key="HKLM\\Software\\the Kestravo Example developers\\$name"
}

# One value of the panel's uninstall entry, in its own registry view; the whole entry; the number
# of entries, in either view, whose display name starts with the panel's.
value() {
    wine reg query "$key" /v "$1" /reg:$bits 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
entry() {
    local text
    text=$(wine reg query "$key" /reg:$bits 2>/dev/null) && printf '%s\n' "$text" | tr -d '\r' || true
}
entries() {
    local view count=0
    for view in /reg:64 /reg:32; do
        count=$((count + $(wine reg query "$uninstall_key" /s $view 2>/dev/null | tr -d '\r' |
            grep -cE '^ *DisplayName *REG_SZ *Kestravo Example' || true)))
    done
    echo "$count"
}

# The titles of the visible windows but the panel's own, which a case may keep running.
visible_titles() {
    local window title
    for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        title=$(xdotool getwindowname "$window" 2>/dev/null) || continue
        [[ $title == "$plain_caption" || $title == "$simulated_caption" ]] || printf '%s\n' "$title"
    done
}
# Runs a silent installer or uninstaller; fails when a window shows meanwhile (a silent run asks
# nothing) or when it does not end. Sets $status.
silently() {
    local what=$1
    shift
    "$@" >>"$work/wine.log" 2>&1 &
    ends_without_window "$what" $!
}
install_silently() {
    silently "the silent install $*" wine "$@"
    [[ $status -eq 0 ]] || fail "the silent install $* ended with status $status"
}
# The uninstall that the entry names, silently as a deployment tool runs it. Uninstall.exe waits
# for the uninstaller, which runs from a copy in the temporary folder, and ends with its status: when
# it has ended with 0, the entry and the uninstaller are gone.
uninstall_silently() {
    local uninstaller
    uninstaller=$(value QuietUninstallString)
    [[ $uninstaller == '"'*'\Uninstall.exe" /S' ]] || fail "the entry's quiet uninstall is \"$uninstaller\""
    uninstaller=${uninstaller% /S}
    uninstaller=${uninstaller//\"/}
    silently "the silent uninstall of $name" wine "$uninstaller" /S
    [[ $status -eq 0 ]] || fail "the silent uninstall of $name ended with status $status"
    [[ ! -e $(unix_path "$uninstaller") && -z $(entry) ]] ||
        fail "the silent uninstall of $name ended before it removed the entry and the uninstaller"
}

# The panel of this architecture is installed whole in the folder (its Windows path) with the
# version: its files, its uninstall entry, its two Start-menu links to its programs.
installed_whole() {
    local folder=$1 expected_version=$2 dir link
    dir=$(unix_path "$folder")
    for file in bin/kestravo-example.exe bin/kestravo-example-simulated.exe bin/simulator/nmclib.dll \
        bin/Qt6Core.dll bin/platforms/qwindows.dll licenses/LICENSE.txt licenses/THIRD-PARTY.txt Uninstall.exe; do
        [[ -f $dir/$file ]] || fail "$name lacks $folder\\${file//\//\\}"
    done
    [[ $(value DisplayName) == "$name" ]] || fail "the entry's display name is \"$(value DisplayName)\""
    [[ $(value DisplayVersion) == "$expected_version" ]] ||
        fail "the entry's version is \"$(value DisplayVersion)\", not $expected_version"
    [[ $(value InstallLocation) == "$folder" ]] || fail "the entry's folder is \"$(value InstallLocation)\", not $folder"
    [[ $(value UninstallString) == "\"$folder\\Uninstall.exe\"" ]] ||
        fail "the entry runs \"$(value UninstallString)\""
    for link in "$name" "Kestravo Example ($bits-bit, simulated controller)"; do
        [[ -f $menu/$link.lnk ]] || fail "the Start-menu folder \"$name\" lacks \"$link\""
    done
    [[ $(link_target "$menu/$name.lnk") == "$folder\\bin\\kestravo-example.exe" ]] ||
        fail "the link \"$name\" leads to \"$(link_target "$menu/$name.lnk")\""
    [[ $(link_target "$menu/Kestravo Example ($bits-bit, simulated controller).lnk") == "$folder\\bin\\kestravo-example-simulated.exe" ]] ||
        fail "the simulated controller's link leads elsewhere"
}

# --- The cases ---------------------------------------------------------------------------------------

# The installation folder was deleted by hand, and its uninstall entry stayed.
stale_entry() {
    install_silently "${installer[$bits]}" /S
    rm -rf "$(unix_path "$default_folder")"
    install_silently "${installer[$bits]}" /S
    installed_whole "$default_folder" "$version"
    [[ $(entries) -eq 1 ]] || fail "$(entries) uninstall entries after the install over a stale one"
}

# A folder of another program's: its DLLs and licence where the panel would put its own.
foreign_folder() {
    local maker=$drive_c/Maker before
    mkdir -p "$maker/bin" "$maker/licenses"
    for file in bin/Qt6Core.dll bin/libstdc++-6.dll licenses/LICENSE.txt; do
        echo "the controller maker's $file" >"$maker/$file"
    done
    touch -d '2020-02-02 12:00' "$maker"/*/*
    before=$(tree_state "$maker")
    silently "the silent install into C:\\Maker" wine "${installer[$bits]}" /S '/D=C:\Maker'
    [[ $status -ne 0 ]] || fail "the install into a folder of another program's ended with status 0"
    [[ $(tree_state "$maker") == "$before" ]] || fail "the refused install changed C:\\Maker"
    [[ $(entries) -eq 0 && ! -e $menu && ! -e $(unix_path "$default_folder") ]] ||
        fail "the refused install left an entry, links or a folder"
}

# The same folder chosen on the folder page: the installer refuses it in a box and stays on the
# page, where another folder is taken. Screenshots of the pages and of the box (which says why:
# Wine's message box gives no text to copy) land in installer-screens/ beside the installer.
folder_page() {
    local maker=$drive_c/Maker before pid shots
    shots=$(dirname "${installer[$bits]}")/installer-screens
    mkdir -p "$maker/bin" "$shots"
    echo "the controller maker's Qt" >"$maker/bin/Qt6Core.dll"
    before=$(tree_state "$maker")
    wine "${installer[$bits]}" '/D=C:\Maker' >>"$work/wine.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for "the installer's window" has_window "$name Setup"
    new_wizard "$name Setup"
    # Next on the welcome page, I Agree on the licence page, Next on the folder page.
    next_page "$shots/welcome.png"
    cp "$work/page.png" "$work/welcome.png"
    xdotool key Return
    next_page
    xdotool key Return
    next_page "$shots/folder.png"
    xdotool key Return
    wait_for "the refusal" setup_windows 2
    wait_for "the refusal to have the keyboard" box_has_keyboard "^${name//[()]/.} Setup ?\$"
    settled_picture root "$shots/refusal.png"
    xdotool key Return
    wait_for "the refusal to close" setup_windows 1
    wait_for "the folder page to have the keyboard again" has_keyboard "$wizard"
    xdotool key ctrl+a
    xdotool type --delay 20 'C:\Panel'
    # Next on the folder page, Install on the Start-menu page, then Finish once installed.
    page_settled
    xdotool key Return
    next_page
    xdotool key Return
    wait_for "the install into C:\\Panel" test -f "$menu/$name.lnk"
    finish_page "$shots/finish.png"
    press_until_ended Return "$pid"
    status=0
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "the installer ended with status $status"
    installed_whole 'C:\Panel' "$version"
    [[ $(tree_state "$maker") == "$before" ]] || fail "the refused folder C:\\Maker changed"
}
# The uninstaller's wizard is showing (its caption, too, may end in a blank).
uninstaller_window() { [[ -n $(xdotool search --onlyvisible --name "^${name//[()]/.} Uninstall ?\$" 2>/dev/null) ]]; }
# How many windows are the installer's: its wizard (whose caption ends in a blank) and its boxes.
setup_windows() { [[ $(xdotool search --onlyvisible --name "^${name//[()]/.} Setup ?\$" 2>/dev/null | wc -l) -eq $1 ]]; }

# Every page of the installer, of an upgrade's welcome page and of the uninstaller, at 96 and at
# 144 dots per inch (Wine's LogPixels), in installer-screens/DPI/ beside the installer, to look at:
# each page's text whole within it. The finish page's option to start the simulated panel is off
# until ticked; ticked, Finish starts it.
installer_pages() {
    local dpi shots pid page
    for dpi in 96 144; do
        fresh_prefix
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$work/wine.log" 2>&1 ||
            fail "could not set LogPixels to $dpi"
        shots=$(dirname "${installer[$bits]}")/installer-screens/$dpi
        rm -rf "$shots"
        mkdir -p "$shots"
        wine "${installer[$bits]}" >>"$work/wine.log" 2>&1 &
        pid=$!
        pids+=("$pid")
        wait_for "the installer's window" setup_windows 1
        new_wizard "$name Setup"
        # Welcome, licence, folder, Start menu: Next (or Install) on each, the picture first.
        for page in 1-welcome 2-licence 3-folder 4-start-menu; do
            next_page "$shots/$page.png"
            [[ $page != 1-welcome ]] || cp "$work/page.png" "$work/welcome.png"
            xdotool key Return
        done
        wait_for "the install" test -f "$menu/$name.lnk"
        finish_page "$shots/5-finish.png"
        [[ -z $(visible_window "$simulated_caption") ]] || fail "the simulated panel started before Finish"
        # The option to start the simulated panel, the page's one control: Space ticks it, then
        # Finish. The tick is a few pixels: any change counts.
        xdotool key space
        picture_tolerance=0 next_page "$shots/6-finish-ticked.png"
        press_until_ended Return "$pid"
        wait_for "the simulated panel from the finish page" has_window "$simulated_caption"
        # Exit in it; it must be gone before the uninstall, which would otherwise wait for it.
        panel=$(visible_window "$simulated_caption")
        xdotool windowactivate --sync "$panel" 2>/dev/null || true
        click_control Exit
        wait_for "the simulated panel to end" no_window "$simulated_caption"
        # An upgrade's welcome page, which says what it does, then Cancel.
        wine "${newer_installer[$bits]}" >>"$work/wine.log" 2>&1 &
        pid=$!
        pids+=("$pid")
        wait_for "the upgrade's window" setup_windows 1
        new_wizard "$name Setup"
        next_page "$shots/7-upgrade-welcome.png"
        xdotool key Escape
        wait_for "the question whether to cancel" setup_windows 2
        wait_for "the question to have the keyboard" box_has_keyboard "^${name//[()]/.} Setup ?\$"
        xdotool key Return
        wait_for "the upgrade to end" exited "$pid"
        # The uninstaller's pages: its confirmation, then its progress and end.
        wine "$default_folder\\Uninstall.exe" >>"$work/wine.log" 2>&1 &
        pid=$!
        pids+=("$pid")
        wait_for "the uninstaller's window" uninstaller_window
        wizard=$(xdotool search --onlyvisible --name "^${name//[()]/.} Uninstall ?\$" | head -n 1)
        rm -f "$work/page.png"
        # Started by Uninstall.exe, the wizard may not have the keyboard yet.
        xdotool windowactivate --sync "$wizard" 2>/dev/null || true
        next_page "$shots/8-uninstall.png"
        xdotool key Return
        # Its last step removes the Start-menu folder; then Close ends it.
        wait_for "the uninstall" test ! -e "$menu"
        next_page "$shots/9-uninstalled.png"
        press_until_ended Return "$pid"
        status=0
        wait "$pid" || status=$?
        [[ $status -eq 0 ]] || fail "the interactive uninstall ended with status $status"
        [[ ! -e $(unix_path "$default_folder") ]] || fail "the interactive uninstall left the folder"
    done
}

# Files of the operator's put into the installation folder after the install.
foreign_file_uninstall() {
    local dir left
    install_silently "${installer[$bits]}" /S
    dir=$(unix_path "$default_folder")
    echo "the site's licence" >"$dir/licenses/site-licence.txt"
    mkdir "$dir/settings"
    echo "the operator's settings" >"$dir/settings/panel.ini"
    uninstall_silently
    left=$(cd "$dir" && find . | LC_ALL=C sort | tr '\n' ' ')
    [[ $left == ". ./licenses ./licenses/site-licence.txt ./settings ./settings/panel.ini " ]] ||
        fail "the uninstall left in the folder: $left"
    [[ $(cat "$dir/licenses/site-licence.txt") == "the site's licence" &&
        $(cat "$dir/settings/panel.ini") == "the operator's settings" ]] || fail "the uninstall changed the operator's files"
    [[ ! -e $menu ]] || fail "the uninstall left the Start-menu folder"
}

# An uninstall leaves the operator's nmclib.dll and the DLL that it needs in bin\; an install into
# that folder again keeps them, since the folder was this panel's, but not a file there of a name
# that the installer puts into bin\, which it would overwrite.
reinstall_beside_library() {
    local dir before
    install_silently "${installer[$bits]}" /S
    dir=$(unix_path "$default_folder")
    cp "${recording[$bits]}" "$dir/bin/nmclib.dll"
    echo "the maker's helper DLL" >"$dir/bin/nmchelper.dll"
    uninstall_silently
    [[ $(cd "$dir" && find . | LC_ALL=C sort | tr '\n' ' ') == ". ./bin ./bin/nmchelper.dll ./bin/nmclib.dll " ]] ||
        fail "the uninstall left in the folder: $(cd "$dir" && find .)"
    echo "the operator's Qt" >"$dir/bin/qt6core.dll"
    before=$(tree_state "$dir")
    silently "the silent install over bin\\qt6core.dll" wine "${installer[$bits]}" /S
    [[ $status -eq 2 && $(tree_state "$dir") == "$before" && $(entries) -eq 0 ]] ||
        fail "the install into the former installation with a qt6core.dll of the operator's in bin\\ was not refused (status $status)"
    rm "$dir/bin/qt6core.dll"
    install_silently "${installer[$bits]}" /S
    installed_whole "$default_folder" "$version"
    cmp -s "${recording[$bits]}" "$dir/bin/nmclib.dll" || fail "the install changed the operator's nmclib.dll"
    [[ $(cat "$dir/bin/nmchelper.dll") == "the maker's helper DLL" ]] || fail "the install changed the operator's nmchelper.dll"
    panel_sends_init "$(link_target "$menu/$name.lnk")" "$work/calls.txt"
}

# The panel's state in its folder, its entry and its links, to compare.
installation_state() { tree_state "$(unix_path "$default_folder")"; entry; tree_state "$menu"; }

# The simulated panel of the installation running: a silent upgrade and a silent uninstall refuse
# with status 32 and change nothing; once it has ended, the upgrade goes through.
running_panel_silent() {
    local before
    install_silently "${installer[$bits]}" /S
    start_program "$default_folder\\bin\\kestravo-example-simulated.exe"
    before=$(installation_state)
    silently "the silent upgrade with the panel running" wine "${newer_installer[$bits]}" /S
    [[ $status -eq 32 ]] || fail "the silent upgrade with the panel running ended with status $status, not 32"
    [[ $(installation_state) == "$before" ]] || fail "the refused upgrade changed the installation"
    silently "the silent uninstall with the panel running" wine "$default_folder\\Uninstall.exe" /S
    [[ $status -eq 32 ]] || fail "the silent uninstall with the panel running ended with status $status, not 32"
    [[ $(installation_state) == "$before" ]] || fail "the refused uninstall changed the installation"
    click_control Exit
    wait_for_panel_exit_without_box "the simulated panel showed a message box at Exit"
    install_silently "${newer_installer[$bits]}" /S
    installed_whole "$default_folder" "$newer"
    [[ $(entries) -eq 1 ]] || fail "$(entries) uninstall entries after the upgrade"
}

# The same interactively: the upgrade names the running program in a box with Retry and Cancel;
# Cancel ends it with status 1, the installation unchanged; Retry, once the panel has ended, goes on
# with the upgrade. The box's picture lands in installer-screens/.
running_panel_interactive() {
    local before pid shots setup_box window
    shots=$(dirname "${installer[$bits]}")/installer-screens
    mkdir -p "$shots"
    install_silently "${installer[$bits]}" /S
    start_program "$default_folder\\bin\\kestravo-example-simulated.exe"
    before=$(installation_state)
    for answer in Cancel Retry; do
        wine "${newer_installer[$bits]}" >>"$work/wine.log" 2>&1 &
        pid=$!
        pids+=("$pid")
        wait_for "the installer's window" has_window "$name Setup"
        new_wizard "$name Setup"
        # Next on the welcome page, the licence page's button: an upgrade has no folder or
        # Start-menu page, and the box comes before anything changes.
        next_page
        cp "$work/page.png" "$work/welcome.png"
        xdotool key Return
        next_page
        xdotool key Return
        wait_for "the box that names the running panel" setup_windows 2
        [[ $(installation_state) == "$before" ]] || fail "the upgrade changed the installation before it asked"
        if [[ $answer == Cancel ]]; then
            wait_for "the box to have the keyboard" box_has_keyboard "^${name//[()]/.} Setup ?\$"
            settled_picture root "$shots/running-panel.png"
            xdotool key Escape
            wait_for "the installer to end" exited "$pid"
            status=0
            wait "$pid" || status=$?
            [[ $status -eq 1 ]] || fail "Cancel in the box ended the upgrade with status $status"
            [[ $(installation_state) == "$before" ]] || fail "the cancelled upgrade changed the installation"
        else
            # Exit in the panel (raised above the installer first), then Retry: the upgrade goes
            # on, and Finish ends it.
            xdotool windowactivate --sync "$panel" 2>/dev/null || xdotool windowraise "$panel"
            wait_for "the panel to be raised, with the keyboard" has_keyboard "$panel"
            click_control Exit
            wait_for_panel_exit_without_box "the simulated panel showed a message box at Exit"
            setup_box=$(for window in $(xdotool search --onlyvisible --name "^${name//[()]/.} Setup ?\$"); do
                xdotool getwindowgeometry "$window" | awk -v w="$window" '/Geometry/ { split($2, size, "x"); print size[1], w }'
            done | sort -n | head -n 1 | cut -d' ' -f2)
            xdotool windowactivate --sync "$setup_box" 2>/dev/null || true
            wait_for "the box to have the keyboard" has_keyboard "$setup_box"
            xdotool key Return
            wait_for "the upgrade" has_version "$newer"
            wait_for "the upgrade's links" test -f "$menu/$name.lnk"
            finish_page
            press_until_ended Return "$pid"
            status=0
            wait "$pid" || status=$?
            [[ $status -eq 0 ]] || fail "the upgrade after Retry ended with status $status"
            installed_whole "$default_folder" "$newer"
        fi
    done
}

has_version() { [[ $(value DisplayVersion) == "$1" ]]; }

# Links in the Start menu's StartUp folder (the Start-menu folder given in the installer's own key,
# as the Start-menu page records it): the uninstall removes the links and leaves StartUp, which
# Windows made.
startup_folder() {
    local startup="$start_menu/StartUp"
    [[ -d $startup && -z $(ls -A "$startup") ]] || fail "the prefix has no empty StartUp folder"
    wine reg add "HKLM\\Software\\the Kestravo Example developers\\$name" /v "Start Menu Folder" \
        /d StartUp /reg:$bits /f >>"$work/wine.log" 2>&1
    install_silently "${installer[$bits]}" /S
    [[ -f $startup/$name.lnk && ! -e $menu ]] || fail "the links are not in StartUp: $(ls -A "$startup")"
    uninstall_silently
    [[ -d $startup ]] || fail "the uninstall removed the StartUp folder"
    [[ -z $(ls -A "$startup") ]] || fail "the uninstall left in StartUp: $(ls -A "$startup")"
}

# The uninstall entry deleted by hand, the installation whole: a silent install goes over it in
# place and writes the entry again; with the entry deleted again, the folder's own Uninstall.exe
# removes the panel, its links and their folder.
entry_deleted() {
    install_silently "${installer[$bits]}" /S '/D=C:\Panel'
    wine reg delete "$key" /reg:$bits /f >>"$work/wine.log" 2>&1
    [[ -z $(entry) ]] || fail "the entry could not be deleted"
    install_silently "${installer[$bits]}" /S
    installed_whole 'C:\Panel' "$version"
    [[ $(entries) -eq 1 && ! -e $(unix_path "$default_folder") ]] || fail "the install over the installation without its entry went elsewhere"
    wine reg delete "$key" /reg:$bits /f >>"$work/wine.log" 2>&1
    silently "Uninstall.exe in C:\Panel" wine 'C:\Panel\Uninstall.exe' /S
    [[ $status -eq 0 ]] || fail "Uninstall.exe in C:\Panel ended with status $status"
    [[ ! -e $drive_c/Panel && ! -e $menu ]] || fail "the uninstall without the entry left the folder or the links: $(ls -R "$drive_c/Panel" "$menu" 2>&1)"
}

# A disk that fills up during the install: a small file system (tmpfs, mounted when the test runs
# as root and may mount) as drive E:, else a limit on the size of the files that the installer may
# write. The install ends with status 2 and leaves no folder, entry or link. On tmpfs, also a disk
# that holds every file and Uninstall.exe but fills up with the uninstaller, the last file written.
disk_full() {
    local small=$work/small folder size kib
    mkdir -p "$small"
    if [[ $(id -u) -eq 0 ]] && mount -t tmpfs -o size=6m tmpfs "$small" 2>/dev/null; then
        umount "$small"
        # The pages (tmpfs counts whole pages of 4 KiB) of the staged files and of Uninstall.exe,
        # and 16 KiB: far less than the uninstaller.
        kib=$(find "$(dirname "${installer[$bits]}")/_CPack_Packages/win$bits/NSIS/kestravo-example-$version-win$bits" \
            "$(dirname "${installer[$bits]}")/windows/Uninstall.exe" -type f -printf '%s\n' |
            awk '{ pages += int(($1 + 4095) / 4096) } END { print pages * 4 + 16 }')
        ln -s "$small" "$WINEPREFIX/dosdevices/e:"
        folder='E:\Panel'
        for size in 6144 "$kib"; do
            mount -t tmpfs -o size=${size}k tmpfs "$small"
            silently "the install onto a full disk ($size KiB)" wine "${installer[$bits]}" /S "/D=$folder"
            ls -A "$small" >"$work/left.txt"
            umount "$small"
            [[ ! -s $work/left.txt ]] || fail "the failed install left on E:\\ ($size KiB): $(cat "$work/left.txt")"
            [[ $status -eq 2 ]] || fail "the install onto a full disk ($size KiB) ended with status $status"
            [[ $(entries) -eq 0 && ! -e $menu ]] || fail "the failed install ($size KiB) left an entry or links"
            ! wine reg query "$settings_key" /reg:$bits >/dev/null 2>&1 ||
                fail "the failed install ($size KiB) left the installer's key: $(wine reg query "$settings_key" /reg:$bits 2>&1)"
        done
        rm "$WINEPREFIX/dosdevices/e:"
    else
        # Writes beyond 6 MB fail (EFBIG) rather than end the process.
        folder='C:\Panel'
        silently "the install with a limited file size" bash -c \
            'trap "" XFSZ; ulimit -f 6144; exec wine "$@"' - "${installer[$bits]}" /S "/D=$folder"
        [[ ! -e $drive_c/Panel ]] || fail "the failed install left C:\\Panel: $(cd "$drive_c/Panel" && find .)"
    fi
    [[ $status -eq 2 ]] || fail "the install onto a full disk ended with status $status"
    [[ $(entries) -eq 0 && ! -e $menu ]] || fail "the failed install left an entry or links"
}


# An installation in a folder of the operator's, with the operator's library in its bin\.
upgrade_in_place() {
    local library
    install_silently "${installer[$bits]}" /S '/D=C:\Panel'
    library=$drive_c/Panel/bin/nmclib.dll
    cp "${recording[$bits]}" "$library"
    install_silently "${newer_installer[$bits]}" /S
    installed_whole 'C:\Panel' "$newer"
    [[ $(entries) -eq 1 ]] || fail "$(entries) uninstall entries after the upgrade"
    [[ ! -e $(unix_path "$default_folder") ]] || fail "the upgrade installed into $default_folder"
    # An upgrade told another folder stays where the panel is all the same.
    install_silently "${newer_installer[$bits]}" /S '/D=C:\Elsewhere'
    [[ ! -e $drive_c/Elsewhere ]] || fail "the upgrade with /D=C:\\Elsewhere installed there"
    installed_whole 'C:\Panel' "$newer"
    cmp -s "${recording[$bits]}" "$library" || fail "the upgrade changed or removed the operator's nmclib.dll"
    panel_sends_init "$(link_target "$menu/$name.lnk")" "$work/calls.txt"
}

# A panel of the next patch version installed, and then the older installer run.
downgrade() {
    local dir before_files before_entry before_menu
    install_silently "${newer_installer[$bits]}" /S
    dir=$(unix_path "$default_folder")
    before_files=$(tree_state "$dir") before_entry=$(entry) before_menu=$(tree_state "$menu")
    silently "the silent install of $version over $newer" wine "${installer[$bits]}" /S
    [[ $status -ne 0 ]] || fail "$version over $newer ended with status 0"
    [[ $(tree_state "$dir") == "$before_files" && $(entry) == "$before_entry" &&
        $(tree_state "$menu") == "$before_menu" ]] || fail "the refused downgrade changed $newer"
    installed_whole "$default_folder" "$newer"
}

# Both panels installed, then the 32-bit one removed.
side_by_side() {
    local before_files before_entry before_menu
    use_architecture 64
    install_silently "${installer[64]}" /S
    use_architecture 32
    install_silently "${installer[32]}" /S
    [[ $(entries) -eq 2 ]] || fail "$(entries) uninstall entries with both panels installed"
    installed_whole "$default_folder" "$version"
    use_architecture 64
    installed_whole "$default_folder" "$version"
    before_files=$(tree_state "$(unix_path "$default_folder")") before_entry=$(entry) before_menu=$(tree_state "$menu")
    use_architecture 32
    uninstall_silently
    [[ ! -e $menu && ! -e $(unix_path "$default_folder") ]] || fail "the 32-bit panel's uninstall left its links or folder"
    use_architecture 64
    [[ $(tree_state "$(unix_path "$default_folder")") == "$before_files" ]] ||
        fail "the 32-bit panel's uninstall changed the 64-bit panel's files"
    [[ $(entry) == "$before_entry" ]] || fail "the 32-bit panel's uninstall changed the 64-bit panel's entry"
    [[ $(tree_state "$menu") == "$before_menu" ]] || fail "the 32-bit panel's uninstall changed the 64-bit panel's links"
    [[ $(entries) -eq 1 ]] || fail "$(entries) uninstall entries after the 32-bit panel's uninstall"
    # Without a library, the panel's report names the simulated panel's link as the Start menu has it.
    start_program "$(link_target "$menu/$name.lnk")"
    click_control Com1
    click_control Brush
    click_control Init
    copy_message
    [[ $message == *"start \"Kestravo Example (64-bit, simulated controller)\" from"* ]] ||
        fail "the report without a library does not name the simulated panel's link: $message"
    answer_message enter
    wait_for_panel_exit
    [[ $status -eq 1 ]] || fail "the panel without a library ended with status $status"
    cp "${recording[64]}" "$(unix_path "$default_folder")/bin/nmclib.dll"
    panel_sends_init "$(link_target "$menu/$name.lnk")" "$work/calls.txt"
}

# The installation's Uninstall.exe deleted by hand, its entry and the panel still there: a silent
# upgrade installs over it in place and replaces the entry.
uninstaller_gone() {
    install_silently "${installer[$bits]}" /S '/D=C:\Panel'
    cp "${recording[$bits]}" "$drive_c/Panel/bin/nmclib.dll"
    rm "$drive_c/Panel/Uninstall.exe"
    install_silently "${newer_installer[$bits]}" /S
    installed_whole 'C:\Panel' "$newer"
    [[ $(entries) -eq 1 ]] || fail "$(entries) uninstall entries after the install over the panel without its uninstaller"
    cmp -s "${recording[$bits]}" "$drive_c/Panel/bin/nmclib.dll" || fail "the install changed the operator's nmclib.dll"
}

# A /D= that Setup cannot take as given: quoted as most tools quote a path, relative, a file, a
# drive. Setup used to drop it and install into the default folder.
unusable_folder() {
    local given
    echo "the operator's file" >"$drive_c/Panel.txt"
    for given in '"/D=C:\Panel"' '/D=Panel' '/D=C:\Panel.txt' '/D=C:\' '/d=C:\Panel'; do
        # The command line as a deployment tool writes it, quotes and all.
        silently "the silent install with $given" wine cmd /c "$(winepath -w "${installer[$bits]}") /S $given"
        [[ $status -ne 0 ]] || fail "the silent install with $given ended with status 0"
        [[ $(entries) -eq 0 && ! -e $menu && ! -e $(unix_path "$default_folder") && ! -e $drive_c/Panel ]] ||
            fail "the refused install with $given left an entry, links or a folder"
    done
    [[ $(cat "$drive_c/Panel.txt") == "the operator's file" ]] || fail "the refused install changed C:\Panel.txt"
    # A folder with nothing but an empty bin\ of its own, which the uninstall would remove.
    mkdir -p "$drive_c/Empty/bin"
    silently "the silent install into C:\Empty" wine "${installer[$bits]}" /S '/D=C:\Empty'
    [[ $status -ne 0 && -d $drive_c/Empty/bin && $(entries) -eq 0 ]] ||
        fail "the install into a folder with an empty bin\ of its own was not refused (status $status)"
}

# A copy of the uninstaller run in place (_?=) in another program's folder, whose files have the
# names of the panel's: it removes nothing there, nor the installation's entry and links.
# /s in lower case, to the installer and to Uninstall.exe: as silent as /S, no window, and done.
silent_lower_case() {
    install_silently "${installer[$bits]}" /s '/D=C:\Panel'
    installed_whole 'C:\Panel' "$version"
    silently "Uninstall.exe /s" wine 'C:\Panel\Uninstall.exe' /s
    [[ $status -eq 0 ]] || fail "Uninstall.exe /s ended with status $status"
    [[ ! -e $drive_c/Panel && ! -e $menu && $(entries) -eq 0 ]] ||
        fail "Uninstall.exe /s left the folder, the links or the entry: $(ls -R "$drive_c/Panel" "$menu" 2>&1)"
}

uninstaller_copy() {
    local tools=$drive_c/Tools before before_entry
    install_silently "${installer[$bits]}" /S
    mkdir -p "$tools/bin"
    echo "the tool's Qt" >"$tools/bin/Qt6Core.dll"
    cp "$(unix_path "$default_folder")/Uninstall.exe" "$tools/"
    before=$(tree_state "$tools") before_entry=$(entry)
    silently "the uninstaller's copy in C:\Tools" wine "$tools/Uninstall.exe" /S '_?=C:\Tools'
    [[ $status -ne 0 ]] || fail "the uninstaller's copy in C:\Tools ended with status 0"
    [[ $(tree_state "$tools") == "$before" ]] || fail "the uninstaller's copy changed C:\Tools"
    [[ $(entry) == "$before_entry" ]] || fail "the uninstaller's copy changed the installation's entry"
    installed_whole "$default_folder" "$version"
    # Run as a deployment tool runs an uninstaller, /S alone, with and without the uninstaller
    # that Uninstall.exe runs beside it: refused, and the status says so.
    for with in "" uninstall.dat; do
        [[ -z $with ]] || cp "$(unix_path "$default_folder")/$with" "$tools/"
        before=$(tree_state "$tools")
        silently "the uninstaller's copy in C:\Tools with /S" wine "$tools/Uninstall.exe" /S
        [[ $status -eq 2 ]] || fail "the uninstaller's copy in C:\Tools${with:+ with $with} ended with status $status, not 2"
        [[ $(tree_state "$tools") == "$before" && $(entry) == "$before_entry" ]] ||
            fail "the uninstaller's copy${with:+ with $with} changed C:\Tools or the entry"
        installed_whole "$default_folder" "$version"
    done
}

# Every file and folder of the prefix outside the given one, and every value of the registry, each
# on one line with its key (the Wine server writes the registry into the prefix when it ends; the
# times of keys are left out).
prefix_state() {
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
    (cd "$drive_c" && find . -path "./${1#"$drive_c/"}" -prune -o -print | sed 's/^/file /')
    awk 'FNR == 1 { file = FILENAME; sub(/.*\//, "", file) }
         /^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print file, key; next }
         /^[^#;]/ { print file, key, $0 }' "$WINEPREFIX"/*.reg
}
# What is in the second state and not in the first: the new files, keys and values. Wine's display
# driver rewrites the keys of its device classes (their driver dates) whenever it starts; nothing
# else may be new.
added_state() {
    LC_ALL=C comm -13 <(LC_ALL=C sort <<<"$1") <(LC_ALL=C sort <<<"$2") |
        grep -vF 'system.reg [System\\CurrentControlSet\\Control\\Class\\' || true
}

# The portable zip unpacked into a folder whose path has a space and non-ASCII letters.
portable() {
    local folder='C:\users\Public\Geräte Prüfung' top staging dir before added
    top=$(basename "${zip[$bits]}" .zip)
    dir=$(unix_path "$folder")
    mkdir -p "$dir"
    (cd "$dir" && cmake -E tar xf "${zip[$bits]}")
    [[ $(cd "$dir" && ls) == "$top" ]] || fail "the zip's top folder is not $top alone: $(cd "$dir" && ls)"
    # The files that the installer installs, and the README.
    staging=$(dirname "${installer[$bits]}")/_CPack_Packages/win$bits/NSIS/$top
    [[ -d $staging ]] || fail "no installer's tree in $staging"
    diff <(cd "$staging" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2) \
        <(cd "$dir/$top" && find . -type f ! -name README.txt -exec sha256sum {} + | LC_ALL=C sort -k2) >&2 ||
        fail "the zip's files are not those that the installer installs"
    grep -q "beside kestravo-example.exe" "$dir/$top/README.txt" &&
        grep -q "$bits-bit nmclib.dll" "$dir/$top/README.txt" ||
        fail "the README.txt does not say where nmclib.dll goes and which architecture the panel loads"
    cp "${recording[$bits]}" "$dir/$top/bin/nmclib.dll"
    before=$(prefix_state "$dir")
    simulated_sequence_runs "$folder\\$top\\bin\\kestravo-example-simulated.exe"
    panel_sends_init "$folder\\$top\\bin\\kestravo-example.exe" "$work/calls.txt"
    added=$(added_state "$before" "$(prefix_state "$dir")")
    [[ -z $added ]] || fail "the portable panel wrote outside its folder: $(head -n 20 <<<"$added")"
}

# CASE | ARCHITECTURES | WHAT IT SHOWS
cases=(
    "stale_entry|64 32|an entry whose folder was deleted by hand: a silent install asks nothing, installs, and replaces the entry"
    "foreign_folder|64 32|/D= to a folder with another program's DLLs and licence: refused, status non-zero, nothing changed"
    "folder_page|64 32|the same folder on the folder page: refused in a box, the page stays, another folder is taken"
    "installer_pages|64 32|every page of the installer, an upgrade's welcome and the uninstaller at 96 and 144 dpi, pictures to look at; the finish page's option starts the simulated panel"
    "foreign_file_uninstall|64 32|the uninstall leaves the operator's files in the installation folder, with their folders"
    "reinstall_beside_library|64 32|an uninstall leaves the operator's nmclib.dll and helper DLL in bin\\, an install into that folder again keeps and uses them, but refuses it with a file there of the installer's names"
    "upgrade_in_place|64 32|an upgrade, with and without /D=, stays in C:\\Panel, with one entry, and uses the operator's nmclib.dll there"
    "downgrade|64 32|$version over $newer: refused, status non-zero, $newer untouched"
    "uninstaller_gone|64 32|the installation's Uninstall.exe deleted by hand, its entry present: a silent upgrade installs over it in C:\\Panel, one entry, the operator's nmclib.dll kept"
    "unusable_folder|64 32|/D= quoted, relative, a file, a drive, in lower case, a folder with an empty bin\\ of its own: refused with a non-zero status, nothing installed anywhere"
    "silent_lower_case|64 32|/s in lower case to the installer and to Uninstall.exe: silent as /S, no window, installed and removed"
    "uninstaller_copy|64 32|a copy of Uninstall.exe run in another program's folder, with _?= and with /S alone: refused with status 2, that folder and the installation whole"
    "running_panel_silent|64 32|the simulated panel running: a silent upgrade and uninstall end with status 32 and change nothing; once it has ended, the upgrade goes through"
    "running_panel_interactive|64 32|the same interactively: a box names the running panel; Cancel ends with status 1, nothing changed; Retry after Exit upgrades"
    "startup_folder|64 32|the links in StartUp: the uninstall removes them and keeps the StartUp folder"
    "entry_deleted|64 32|the entry deleted by hand: a silent install goes over the installation in C:\\Panel; without the entry again, its Uninstall.exe removes it and its links"
    "disk_full|64 32|the disk fills up during the install, also with the uninstaller, the last file: status 2, nothing left on the disk, no entry, no links, no key of the installer"
    "side_by_side|64+32|both panels installed, then the 32-bit one removed: the 64-bit panel, its links and entry whole, its link starts it, its report names its simulated link"
    "portable|64 32|the zip unpacked into C:\\users\\Public\\Geräte Prüfung: the simulated sequence, NmcInit at the library beside the panel, Exit 0, nothing written outside the folder"
)
for row in "${cases[@]}"; do
    IFS='|' read -r case architectures what <<<"$row"
    [[ $only == "  " || $only == *" $case "* ]] || continue
    for architecture in $architectures; do
        [[ " $run_bits " == *" ${architecture%%+*} "* && " $run_bits " == *" ${architecture#*+} "* ]] || continue
        started=$SECONDS
        fresh_prefix
        use_architecture "${architecture%%+*}"
        "$case"
        echo "deployment ($architecture-bit) $case: $what ($((SECONDS - started)) s)"
    done
done
