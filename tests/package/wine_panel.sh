# Shared by the Windows installer and deployment checks: runs the panel under Wine in the X server
# of tests/e2e/x11_session.sh (source that first) and drives it as an operator would. Needs
# $work and the layout table that x11_session.sh reads.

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
