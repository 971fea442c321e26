# Shared by the checks of the Windows packages and by the Windows window tests: the set-up of a
# package check (Wine's settings, the versions, a pristine prefix and its copies, runs that must ask
# nothing), the panel run under Wine in the X server of tests/e2e/x11_session.sh (source that first)
# and driven as an operator would, and an installer's wizard driven by its keyboard. Needs $work
# and the layout table that x11_session.sh reads.

# --- The set-up of the checks of the Windows packages -----------------------------------------------

# Wine's settings for the checks, the version of the packages ($version, from the name of the one
# given: kestravo-example-VERSION-winBITS.EXT) and that of the next patch version ($newer), and one
# 64-bit Windows prefix made at the start ($pristine), which fresh_prefix copies for each case.
start_package_check() {
    unset QT_QPA_PLATFORM
    # Wine's file names in UTF-8; no menu entries of the host for the links that an installer
    # makes, and no prompts for Wine's .NET and HTML engines.
    export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
    version=$(basename "$1")
    version=${version#kestravo-example-}
    version=${version%-win*}
    if [[ $version == *.*.* ]]; then
        newer=${version%.*}.$((${version##*.} + 1))
    else
        newer=$version.1
    fi
    pristine=$work/pristine
    WINEPREFIX=$pristine wine wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot: $(cat "$work/wineboot.log")"
    WINEPREFIX=$pristine wineserver --wait
    trap 'wineserver --kill 2>/dev/null || true; cleanup' EXIT
}

# A copy of the pristine prefix, with a Wine server of its own for the whole case.
fresh_prefix() {
    if [[ -n ${WINEPREFIX:-} ]]; then
        wineserver --kill 2>/dev/null || true
        wineserver --wait 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    export WINEPREFIX=$work/prefix
    cp -a "$pristine" "$WINEPREFIX"
    wineserver --persistent
    drive_c=$WINEPREFIX/drive_c
    start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
}

# The prefix's file of a Windows path on C:.
unix_path() { local path=${1#C:}; printf '%s%s' "$drive_c" "${path//\\//}"; }

# Every file and folder under a folder, with its time and contents.
tree_state() {
    (cd "$1" && find . -printf '%y %T@ %p\n' | LC_ALL=C sort -k3 && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}

# Waits for a run that must ask nothing (the process given, described as the first argument) to
# end, for as long as the check's waits last; fails when a window shows meanwhile (one of those
# that visible_titles, of the calling check, lists). Sets $status.
ends_without_window() {
    local what=$1 pid=$2 titles
    start_wait
    until exited "$pid"; do
        titles=$(visible_titles)
        [[ -z $titles ]] || { kill "$pid"; fail "$what showed a window: $titles"; }
        time_left || { kill "$pid"; fail "$what had not ended"; }
        sleep 0.1
    done
    status=0
    wait "$pid" || status=$?
}

# The program that a Start-menu link starts: the local path of its link information, a string of
# its own.
link_target() { strings -a "$1" | grep -m1 -E '^[A-Z]:\\.*\.exe$'; }

# Starts a Windows program (its Windows path) with extra NAME=VALUE settings first and waits for
# the panel's window: the simulated launcher's caption for a *-simulated.exe.
start_program() {
    local program=$1 panel_caption=$plain_caption
    shift
    [[ $program == *-simulated.exe ]] && panel_caption=$simulated_caption
    : >"$work/panel.log"
    start_panel "$@" wine "$program"
}

# The pixels of a control of the layout table (NAME INDEX) on the screen, raw, as import gives them.
control_pixels() {
    local x y w h left top width height
    read -r x y w h < <(client_area "$panel")
    read -r left top width height <<<"${twips[$1]}"
    import -window root -crop "$((width * w / client_twips_w))x$((height * h / client_twips_h))+$((x + left * w / client_twips_w))+$((y + top * h / client_twips_h))" \
        +repage "rgb:$2" 2>/dev/null
}
looks_changed() { control_pixels "$1" "$work/now.rgb" && ! cmp -s "$work/before.rgb" "$work/now.rgb"; }
# Presses a button, then waits until another control shows that the step was accepted: the next
# step's button becomes usable (and takes the focus), or the readout shows a position. A step that
# fails shows a message box instead.
press_and_see() {
    control_pixels "$2" "$work/before.rgb"
    click_control "$1"
    wait_for "$1 to be accepted ($2 to change)" looks_changed "$2"
    ! has_window KestravoExample || fail "$1 showed a message box"
}

# The simulated launcher (its Windows path) runs the sequence up to Read Position, and Exit ends
# it with status 0.
simulated_sequence_runs() {
    start_program "$1"
    click_control Com1
    click_control Brush
    press_and_see Init "SetMotorGainsBtn -1"
    press_and_see Gains "EnableServoBtn -1"
    press_and_see Enable "Move2000Btn -1"
    press_and_see ReadPosition "PositionLbl -1"
    click_control Exit
    wait_for_panel_exit_without_box "the simulated panel $1 showed a message box"
    [[ $status -eq 0 ]] || fail "the simulated panel $1 ended with status $status after Exit"
}

# The panel (its Windows path) sends NmcInit COM1: 19200 to the recording nmclib.dll that it finds,
# which records into the file $2, and Exit ends it with status 0.
panel_sends_init() {
    local record=$2
    rm -f "$record"
    start_program "$1" NMCLIB_RECORD="Z:${record//\//\\}"
    click_control Com1
    click_control Brush
    click_control Init
    wait_for "NmcInit at the library of $1" test -s "$record"
    click_control Exit
    wait_for_panel_exit_without_box "the panel $1 showed a message box"
    [[ $(head -n 1 "$record" | tr -d '\r') == "NmcInit COM1: 19200" ]] ||
        fail "the library of $1 received: $(cat "$record")"
    [[ $status -eq 0 ]] || fail "the panel $1 ended with status $status after Exit"
}

# --- An installer's or uninstaller's wizard, driven by its keyboard --------------------------------

# Whether the window given (an X id) has the keyboard, so that the keys pressed next go to it.
has_keyboard() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }

# Takes the wizard whose window has the title given as $wizard; no page of it has been seen yet.
new_wizard() {
    wizard=$(visible_window "$1")
    [[ -n $wizard ]] || fail "no window \"$1\""
    rm -f "$work/page.png"
}
# Waits until the wizard has the keyboard and shows a page other than the last one that this
# waited for (the key that was pressed on it has been taken), painted whole; keeps its picture for
# the next wait and, with a file given, a picture of the screen there.
next_page() {
    wait_for "the wizard to have the keyboard" has_keyboard "$wizard"
    settled_picture "$wizard" "$work/page-now.png" "$([[ ! -f $work/page.png ]] || echo "$work/page.png")"
    mv "$work/page-now.png" "$work/page.png"
    [[ -z ${1:-} ]] || import -window root "$1"
}
# The same for the page that is shown now, changed or not (after typing into it).
page_settled() {
    wait_for "the wizard to have the keyboard" has_keyboard "$wizard"
    settled_picture "$wizard" "$work/page.png"
}
# The finish page, once the install has run: a page of the welcome page's kind, whose picture on
# the left it shares (the page that next_page saw first, kept as $work/welcome.png by the caller),
# unlike the progress page before it.
finish_page() {
    wait_for "the finish page" shows_welcome_picture
    next_page "${1:-}"
}
left_picture() { convert "$1" -crop 150x250+10+10 +repage "$2"; }
shows_welcome_picture() {
    import -window "$wizard" "$work/page-now.png" && left_picture "$work/page-now.png" "$work/left-now.png" &&
        left_picture "$work/welcome.png" "$work/left-welcome.png" &&
        compare -metric AE "$work/left-welcome.png" "$work/left-now.png" null: 2>/dev/null
}
# One of the wizard's boxes (a window of the title given's pattern other than the wizard) has the
# keyboard.
box_has_keyboard() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [[ $focus != "$wizard" ]] && xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -qx "$focus"
}
# Presses the key given on the last page (Finish, or the uninstaller's Close, which is usable only
# once the last step has run) until the process given has ended.
press_until_ended() {
    local key=$1 pid=$2
    start_wait
    until exited "$pid"; do
        time_left || fail "the wizard did not end at $key"
        has_keyboard "$wizard" && xdotool key "$key"
        # Time for the key to be taken before it is pressed again: a poll, not a wait for a page.
        for _ in $(seq 50); do exited "$pid" && break; sleep 0.02; done
    done
}
