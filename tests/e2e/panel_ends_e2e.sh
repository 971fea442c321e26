#!/usr/bin/env bash
# Every way the panel ends, and the keyboard and mouse paths through its sequence, in a private X
# server with a window manager, using real X input events and signals from outside. Each run
# checks what reached the recording controller library and how the program ended.
#
#   panel_ends_e2e.sh PROGRAM RECORDING_LIBRARY_DIR PARTIAL_LIBRARY_DIR STATIC_STATE_LIBRARY_DIR
set -euo pipefail

program=$(realpath "$1")
recording_dir=$(realpath "$2")
partial_dir=$(realpath "$3")
static_state_dir=$(realpath "$4")

source "$(dirname "$0")/x11_session.sh"
needs python3

record=$work/calls.txt
# A call held by NMCLIB_HOLD_CALL returns once this file exists: the test creates it when the
# input that it makes during the call has arrived, as far as the test can tell.
release=$work/release

release_call() { : >"$release"; }

# Starts the panel against a library folder with a fresh record; extra NAME=VALUE settings first.
start_recorded() {
    local library_dir=$1; shift
    rm -f "$record" "$release"
    : >"$work/panel.log"
    start_panel LD_LIBRARY_PATH="$library_dir" NMCLIB_RECORD="$record" "$@" "$program"
}

# A folder whose libnmclib.so is the test library that lacks the named entry point.
library_without() {
    local dir=$work/without-$1
    mkdir -p "$dir"
    cp "$partial_dir/nmclib_without_$1.so" "$dir/libnmclib.so"
    echo "$dir"
}

expect_calls() {
    printf '%s\n' "$@" >"$work/expected.txt"
    diff -u "$work/expected.txt" "$record" >&2 ||
        fail "$case: the recorded calls differ from the expected ones (- expected, + recorded)"
}

expect_status() {
    [[ $status -eq $1 ]] || fail "$case: the panel ended with status $status, not $1; log: $(cat "$work/panel.log")"
}

panel_has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$panel" ]]; }

wait_for_exit_without_box() { wait_for_panel_exit_without_box "$case: a message box appeared"; }

# Presses Initialize Controllers and waits until the panel's thread is inside the library's wait in
# NmcInit (NMCLIB_INIT_DELAY_MS): NmcInit is recorded, the thread sleeps in a poll (the kernel names
# it in the thread's wait channel), and the wait's outcome is not recorded yet. Before NmcInit
# the thread polls in its event loop; after the wait it records the outcome before it polls again.
press_init_and_wait_in_it() {
    click_control Init
    wait_call NmcInit
    wait_for "the panel's thread to wait in NmcInit" in_init_wait
}
in_init_wait() {
    [[ $(cat "/proc/$app/wchan" 2>/dev/null) == *poll* ]] && ! grep -q '^NmcInit wait' "$record"
}

startup_calls=("NmcInit COM1: 19200" "NmcGetModType 1")
declare -A signal_number=([TERM]=15 [INT]=2 [HUP]=1)

# --- Termination signals: after start-up, before any press, during a library call, ignored --------

for signal in TERM INT HUP; do
    # A library call that waits with a time-out, as a serial library waits for an answer, runs its
    # full time: the signal interrupts no thread. The wait's outcome is recorded after NmcInit.
    case="SIG$signal during a wait in NmcInit"
    start_recorded "$recording_dir" NMCLIB_INIT_DELAY_MS=1500
    click_control Com1
    click_control Brush
    press_init_and_wait_in_it
    kill -s "$signal" "$app"
    wait_for_exit_without_box
    expect_status $((128 + signal_number[$signal]))
    expect_calls "NmcInit COM1: 19200" "NmcInit waited its full 1500 ms" "NmcGetModType 1" \
        NmcShutdown
    echo "e2e: $case lets the call run its full time, then shuts the network down once"

    # A signal that was ignored when the panel started (as under nohup) stays ignored.
    case="SIG$signal ignored at the start"
    start_recorded "$recording_dir" env --ignore-signal="$signal"
    start_up Com1 Brush
    kill -s "$signal" "$app"
    # The panel takes the next press; a signal that it took would end it with its status.
    load_gains
    exited "$app" && fail "$case: the signal ended the panel"
    click_control Exit
    wait_for_exit_without_box
    expect_status 0
    expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0" NmcShutdown
    echo "e2e: $case: the panel survives it and ends by Exit"

    # A parent that blocked the signal does not keep it from the panel, which takes it anyway.
    case="SIG$signal blocked by the parent"
    start_recorded "$recording_dir" env --block-signal="$signal"
    start_up Com1 Brush
    kill -s "$signal" "$app"
    wait_for_exit_without_box
    expect_status $((128 + signal_number[$signal]))
    expect_calls "${startup_calls[@]}" NmcShutdown

    case="SIG$signal after start-up"
    start_recorded "$recording_dir"
    start_up Com1 Brush
    kill -s "$signal" "$app"
    wait_for_exit_without_box
    expect_status $((128 + signal_number[$signal]))
    expect_calls "${startup_calls[@]}" NmcShutdown

    case="SIG$signal before any press"
    start_recorded "$recording_dir"
    kill -s "$signal" "$app"
    wait_for_exit_without_box
    expect_status $((128 + signal_number[$signal]))
    expect_calls NmcShutdown
    echo "e2e: SIG$signal shuts the network down once and ends the program by the signal"
done

# A library loaded by LD_PRELOAD whose constructor starts a thread before the program's main: that
# thread has the mask that the program started with, and the system may deliver a signal to it.
# The signal still reaches the orderly end.
for signal in TERM INT HUP; do
    case="SIG$signal with a preloaded library whose constructor started a thread"
    start_recorded "$recording_dir" LD_PRELOAD="$recording_dir/libnmclib.so" \
        NMCLIB_CONSTRUCTOR_THREAD=1
    start_up Com1 Brush
    kill -s "$signal" "$app"
    wait_for_exit_without_box
    expect_status $((128 + signal_number[$signal]))
    expect_calls "${startup_calls[@]}" NmcShutdown
    echo "e2e: $case shuts the network down once and ends by the signal"
done

# SIGPIPE never ends the panel: a write to a dead pipe or display connection fails with EPIPE.
case="SIGPIPE after start-up"
start_recorded "$recording_dir"
start_up Com1 Brush
kill -s PIPE "$app"
load_gains
exited "$app" && fail "$case: the signal ended the panel"
click_control Exit
wait_for_exit_without_box
expect_status 0
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0" NmcShutdown
echo "e2e: $case: the panel goes on and ends by Exit"

# A child that the library starts (from a thread of its own that it started during NmcInit, after
# that call has returned) starts with the signal mask that the panel was started with (here with
# SIGUSR2 blocked, and no signal ignored or caught), whatever the thread's own mask: SIGTERM, SIGINT
# and SIGHUP are not blocked in it, SIGPIPE is not ignored, and SIGTERM ends it.
#   FIELD of /proc/PID/status|EXPECTED (hexadecimal mask)
child_mask_fields=("SigBlk|0000000000000800" "SigIgn|0000000000000000" "SigCgt|0000000000000000")
case="a child started by the library's own thread"
start_recorded "$recording_dir" env --block-signal=USR2 NMCLIB_START_THREAD=1 \
    NMCLIB_CHILD_RECORD="$work/child.txt"
rm -f "$work/child.txt"
start_up Com1 Brush
wait_for "the library's child" test -s "$work/child.txt"
child=$(cat "$work/child.txt")
wait_for "the child to run sleep" bash -c '[[ $(cat /proc/$0/comm 2>/dev/null) == sleep ]]' "$child"
for row in "${child_mask_fields[@]}"; do
    IFS='|' read -r field expected <<<"$row"
    actual=$(awk -v f="$field:" '$1 == f {print $2}' "/proc/$child/status")
    [[ $actual == "$expected" ]] ||
        { kill -KILL "$child"; fail "$case: its $field is $actual, not $expected"; }
done
kill -s TERM "$child"
wait_for "the child to end by SIGTERM" bash -c '! [[ -d /proc/$0 ]] || [[ $(awk "{print \$3}" /proc/$0/stat) == Z ]]' "$child"
click_control Exit
wait_for_exit_without_box
expect_status 0
expect_calls "${startup_calls[@]}" NmcShutdown
echo "e2e: $case has the panel's starting signal mask, and SIGTERM ends it"

# --- The library ends the program itself -------------------------------------------------------------

# An exit() that the library makes inside one of its calls, or from a thread of its own during a
# call, sends nothing more into the library (it may hold a lock for the call in progress, and it
# expects no call from its own thread): the program ends at once with that exit()'s status. The
# wait for the end fails on a hang by its own time limit.
#   SETTINGS (space-separated)|PRESS|STATUS|EXPECTED, the last naming an array.
gains_call="ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"
exit_in_init=("NmcInit COM1: 19200" "NmcInit calls exit(7)")
exit_in_mod_type=("${startup_calls[@]}" "NmcGetModType calls exit(7)")
exit_in_gains=("${startup_calls[@]}" "$gains_call" "ServoSetGain calls exit(3)")
exit_from_thread=("${startup_calls[@]}" "$gains_call" "the library's thread calls exit(7)")
library_exit_cases=(
    "NMCLIB_EXIT_IN=NmcInit:7|Init|7|exit_in_init"
    "NMCLIB_EXIT_IN=NmcInit:7 NMCLIB_LOCK=1|Init|7|exit_in_init"
    "NMCLIB_EXIT_IN=NmcGetModType:7|Init|7|exit_in_mod_type"
    "NMCLIB_EXIT_IN=NmcGetModType:7 NMCLIB_LOCK=1|Init|7|exit_in_mod_type"
    "NMCLIB_EXIT_IN=ServoSetGain:3 NMCLIB_LOCK=1|Gains|3|exit_in_gains"
    "NMCLIB_EXIT_FROM_THREAD=ServoSetGain:7|Gains|7|exit_from_thread"
    "NMCLIB_EXIT_FROM_THREAD=ServoSetGain:7 NMCLIB_LOCK=1|Gains|7|exit_from_thread"
)
for row in "${library_exit_cases[@]}"; do
    IFS='|' read -r settings press expected_status expected_name <<<"$row"
    declare -n expected_record=$expected_name
    case="the library's exit() with $settings"
    # shellcheck disable=SC2086 # the settings are words of their own
    start_recorded "$recording_dir" $settings
    if [[ $press == Init ]]; then
        click_control Com1
        click_control Brush
        click_control Init
    else
        start_up Com1 Brush
        click_control Gains
    fi
    # A panel that hangs inside exit() takes no SIGTERM any more; it is killed, and the case fails.
    start_wait
    until exited "$app"; do
        time_left || { kill -KILL "$app"; fail "$case: the panel hangs"; }
        sleep 0.02
    done
    wait_for_exit_without_box
    expect_status "$expected_status"
    expect_calls "${expected_record[@]}"
    unset -n expected_record
    echo "e2e: $case ends the panel with status $expected_status, nothing more sent"
done

# The parent's own view of each signal's end: killed by the signal (WIFSIGNALED, WTERMSIG), as a
# service manager and a calling script's Ctrl-C need it, not an exit with status 128 + its number,
# which a shell's $? cannot tell apart. parent_view.py starts the panel and reads its wait status.
for signal in TERM INT HUP; do
    case="SIG$signal after start-up, as the parent sees it"
    rm -f "$work/child.pid" "$work/wait-status.txt"
    start_recorded "$recording_dir" python3 "$(dirname "$0")/parent_view.py" \
        "$work/child.pid" "$work/wait-status.txt"
    start_up Com1 Brush
    kill -s "$signal" "$(cat "$work/child.pid")"
    wait_for_exit_without_box
    expect_status $((128 + signal_number[$signal]))
    expect_calls "${startup_calls[@]}" NmcShutdown
    seen=$(cat "$work/wait-status.txt")
    [[ $seen == "killed by signal ${signal_number[$signal]}" ]] ||
        fail "$case: the parent's waitpid says \"$seen\", not \"killed by signal ${signal_number[$signal]}\""
    echo "e2e: $case: killed by signal ${signal_number[$signal]}"
done

# Any other signal is not taken: it ends the panel by its default action, with no NmcShutdown.
case="SIGUSR1 after start-up"
start_recorded "$recording_dir"
start_up Com1 Brush
kill -s USR1 "$app"
wait_for_exit_without_box
expect_status $((128 + 10))
expect_calls "${startup_calls[@]}"
echo "e2e: $case ends the panel at once, without NmcShutdown"

# Two signals 0.1 s apart while a library call runs: both are pending when it returns, when which
# came first can no longer be told. The program ends as the lower-numbered one (SIGHUP, SIGINT,
# SIGTERM), after one NmcShutdown, whichever was sent first.
#   FIRST|SECOND|STATUS
two_signal_cases=("TERM|INT|130" "INT|TERM|130" "TERM|HUP|129" "HUP|TERM|129" "INT|HUP|129")
for row in "${two_signal_cases[@]}"; do
    IFS='|' read -r first second expected_status <<<"$row"
    case="SIG$first, then SIG$second 0.1 s later, during a wait in NmcInit"
    start_recorded "$recording_dir" NMCLIB_INIT_DELAY_MS=1500
    click_control Com1
    click_control Brush
    press_init_and_wait_in_it
    kill -s "$first" "$app"
    sleep 0.1
    kill -s "$second" "$app"
    # Both came during the call: its wait has not ended yet.
    in_init_wait || fail "$case: NmcInit's wait ended before the second signal was sent"
    wait_for_exit_without_box
    expect_status "$expected_status"
    expect_calls "NmcInit COM1: 19200" "NmcInit waited its full 1500 ms" "NmcGetModType 1" \
        NmcShutdown
    echo "e2e: $case ends with status $expected_status after one NmcShutdown"
done

case="SIGTERM while a message box is open"
start_recorded "$recording_dir"
click_control Init
wait_for "the message box" has_window KestravoExample
kill -s TERM "$app"
wait_for_panel_exit
expect_status 143
expect_calls NmcShutdown
echo "e2e: $case closes the box, then shuts the network down once"

# A signal that came during the call that a box follows is read before that box would open: the
# box does not open, and the program ends by the signal without waiting for the operator. The
# operator's message is dropped; a library's failure is reported on standard error instead.
#   LIBRARY|SETTINGS|THE HELD CALL, RECORDED BEFORE THE SIGNAL|ON STANDARD ERROR (empty: nothing of the program's)|EXPECTED
# The held call is released once the panel's handler has taken the signal: it is pending no more.
not_a_servo_board=("NmcInit COM1: 19200" "NmcGetModType 1" "NmcGetModType released" NmcShutdown)
init_without_mod_type=("NmcInit COM1: 19200" "NmcInit released" NmcShutdown)
signal_before_box_cases=(
    "recording|NMCLIB_HOLD_CALL=NmcGetModType:$release NMCLIB_MODULE_TYPE=7|NmcGetModType||not_a_servo_board"
    "without NmcGetModType|NMCLIB_HOLD_CALL=NmcInit:$release|NmcInit|has no entry point \"NmcGetModType\"|init_without_mod_type"
)
# Whether the process has signal $1 pending: sent to it, and not taken by a handler yet.
signal_pending() {
    local pending
    pending=$(awk '$1 == "ShdPnd:" { print $2 }' "/proc/$app/status" 2>/dev/null) || return 1
    [[ -n $pending ]] || return 1
    (((16#$pending >> ($1 - 1)) & 1))
}
signal_taken() { ! signal_pending "$1"; }
for row in "${signal_before_box_cases[@]}"; do
    IFS='|' read -r library settings slow_call reported expected_name <<<"$row"
    declare -n expected_record=$expected_name
    case="SIGTERM during a held call that a box follows, library $library"
    if [[ $library == recording ]]; then
        library_dir=$recording_dir
    else
        library_dir=$(library_without "${library#without }")
    fi
    # shellcheck disable=SC2086 # the settings are words of their own
    start_recorded "$library_dir" $settings
    click_control Com1
    click_control Brush
    click_control Init
    wait_call "$slow_call"
    kill -s TERM "$app"
    wait_for "the panel to take the signal" signal_taken 15
    release_call
    wait_for_exit_without_box
    expect_status 143
    expect_calls "${expected_record[@]}"
    if [[ -z $reported ]]; then
        ! grep -q '^kestravo-example:' "$work/panel.log" ||
            fail "$case: something was reported on standard error: $(cat "$work/panel.log")"
    else
        grep -qF "$reported" "$work/panel.log" ||
            fail "$case: standard error does not give the reason: $(cat "$work/panel.log")"
    fi
    unset -n expected_record
    echo "e2e: $case opens no box and ends by the signal after one NmcShutdown"
done

case="SIGTERM with no controller library"
rm -f "$record"
: >"$work/panel.log"
start_panel -u LD_LIBRARY_PATH NMCLIB_RECORD="$record" "$program"
kill -s TERM "$app"
wait_for_exit_without_box
expect_status 143
grep -q 'The controller library is not installed' "$work/panel.log" &&
    grep -q 'could not be loaded for "NmcShutdown"' "$work/panel.log" ||
    fail "$case: standard error does not give the reason: $(cat "$work/panel.log")"
echo "e2e: $case reports on standard error and ends by the signal"

# A signal while the library's report is open closes the box and ends the program: the library is
# not loaded again, nothing more is reported, and a library that was loaded is shut down once.
#   LIBRARY|EXPECTED, the last naming the array of the expected record.
loaded_then_shut_down=("NmcInit COM1: 19200" NmcShutdown)
no_library=()
report_cases=(
    "none|no_library"
    "without NmcGetModType|loaded_then_shut_down"
)
for row in "${report_cases[@]}"; do
    IFS='|' read -r library expected_name <<<"$row"
    declare -n expected_record=$expected_name
    if [[ $library == none ]]; then
        case="SIGTERM while the report of a library that cannot be loaded is open"
        start_recorded "$work/no-library-here"
    else
        case="SIGTERM while the report of a library $library is open"
        start_recorded "$(library_without "${library#without }")"
    fi
    click_control Com1
    click_control Brush
    click_control Init
    wait_for "the library's report" has_window KestravoExample
    kill -s TERM "$app"
    wait_for_panel_exit
    expect_status 143
    if ((${#expected_record[@]} == 0)); then
        [[ ! -e $record ]] || fail "$case: a call reached a library: $(cat "$record")"
    else
        expect_calls "${expected_record[@]}"
    fi
    # The program's own reports on standard error begin with its name; the toolkit's notes do not.
    ! grep -q '^kestravo-example:' "$work/panel.log" ||
        fail "$case: something more was reported on standard error: $(cat "$work/panel.log")"
    unset -n expected_record
    echo "e2e: $case closes it and ends by the signal, with nothing more reported"
done

# --- Input made while a library call holds the window ------------------------------------------

# A click or a key while a held call runs waits in the queue; when the call has returned it is
# dropped, whatever the control under it has become meanwhile: the greyed-out Move, Set Motor
# Gains or Enable Servo clicked during the call never acts, nor does Return on the button in
# focus. (The Gains step disables its own button, on which the toolkit moves the focus to Read
# Position before the queued keys are read: Tab and Return would then press Exit, whose
# NmcShutdown the row looks for, not Read Position, whose calls the row makes itself.) Once the
# call has returned, Read Position is clicked until it is acted on (a click that comes before the
# panel reads on may be dropped too); then a click on the same control acts.
# The call is released once xdotool has returned: it closes its display with a round trip, so the
# X server has taken the input and sent it on to the panel by then.
#   HELD CALL|PRESS|INPUT DURING THE CALL|CLICKED AFTER|ITS CALL|EXPECTED, the last naming an array.
gains_brush="ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"
init_slow=("NmcInit COM1: 19200" "NmcInit released" "NmcGetModType 1" "$gains_brush" NmcShutdown)
gains_slow=("${startup_calls[@]}" "$gains_brush" "ServoSetGain released" "ServoStopMotor 1 1"
    "ServoStopMotor 1 5" NmcShutdown)
enable_slow=("${startup_calls[@]}" "$gains_brush" "ServoStopMotor 1 1" "ServoStopMotor released"
    "ServoStopMotor 1 5" "ServoStopMotor released" "ServoLoadTraj 1 151 2000 100000 100 0"
    NmcShutdown)
enable_slow_move0=("${enable_slow[@]/%2000 100000 100 0/0 100000 100 0}")
enable_slow_move0=("${enable_slow_move0[@]/ServoLoadTraj 1 151 2000/ServoLoadTraj 1 151 0}")
busy_input_cases=(
    "NmcInit|Init|click Gains|Gains|$gains_brush|init_slow"
    "NmcInit|Init|key Return|Gains|$gains_brush|init_slow"
    "ServoSetGain|Gains|click Enable|Enable|ServoStopMotor 1 1|gains_slow"
    "ServoSetGain|Gains|key Tab Return|Enable|NmcShutdown|gains_slow"
    "ServoStopMotor|Enable|click Move2000|Move2000|ServoLoadTraj 1 151 2000 100000 100 0|enable_slow"
    "ServoStopMotor|Enable|click Move0|Move0|ServoLoadTraj 1 151 0 100000 100 0|enable_slow_move0"
    "ServoStopMotor|Enable|key shift+Tab shift+Tab space|Move2000|ServoLoadTraj 1 151 2000 100000 100 0|enable_slow"
)
read_position_taken() {
    grep -qx 'ServoGetPos 1' "$record" && return 0
    click_control ReadPosition
    return 1
}
for row in "${busy_input_cases[@]}"; do
    IFS='|' read -r slow press input after acted expected_name <<<"$row"
    declare -n expected_record=$expected_name
    case="$input during a held $slow (the $press step)"
    start_recorded "$recording_dir" NMCLIB_HOLD_CALL="$slow:$release"
    case $press in
    Init) click_control Com1; click_control Brush ;;
    Gains) start_up Com1 Brush ;;
    Enable) start_up Com1 Brush; load_gains ;;
    esac
    click_control "$press"
    # The held call has begun: it is recorded before it waits.
    wait_call "$slow"
    if [[ $input == click* ]]; then
        click_control "${input#click }"
    else
        # shellcheck disable=SC2086 # one or more keys
        xdotool key ${input#key }
    fi
    release_call
    # Every held call of the step has returned.
    held_calls=$(printf '%s\n' "${expected_record[@]}" | grep -c ' released$')
    wait_for "the step's held calls to return" \
        bash -c '(($(grep -c " released$" "$0") >= $1))' "$record" "$held_calls"
    wait_for "a click on Read Position to be taken" read_position_taken
    ! grep -qxF "$acted" "$record" || fail "$case: the input made during the call was acted on"
    click_control "$after"
    wait_for "the click on $after after the call" \
        bash -c '(($(grep -vc -e "^NmcReadStatus 1 1$" -e "^ServoGetPos 1$" "$0") >= $1))' \
        "$record" $((${#expected_record[@]} - 1))
    click_control Exit
    wait_for_exit_without_box
    expect_status 0
    grep -vx -e 'NmcReadStatus 1 1' -e 'ServoGetPos 1' "$record" >"$work/acted.txt"
    printf '%s\n' "${expected_record[@]}" >"$work/expected.txt"
    diff -u "$work/expected.txt" "$work/acted.txt" >&2 ||
        fail "$case: the recorded calls differ from the expected ones (- expected, + recorded)"
    unset -n expected_record
    echo "e2e: $case is dropped; a click on $after after the call acts"
done

# The title bar's close during a held call is no operator input of that kind: the step runs whole,
# then the window closes and the network is shut down once.
# The call is released once the window manager has handled the click on its close button and sent
# the close on to the panel: the window manager handles what reaches it in order, so once it has
# answered a request made after the click (one more desktop, then as many as before), it has
# handled the click.
window_manager_desktops() { [[ $(xdotool get_num_desktops) == "$1" ]]; }
window_manager_handled_all() {
    local desktops
    desktops=$(xdotool get_num_desktops)
    xdotool set_num_desktops $((desktops + 1))
    wait_for "the window manager to add a desktop" window_manager_desktops $((desktops + 1))
    xdotool set_num_desktops "$desktops"
    wait_for "the window manager to remove the desktop" window_manager_desktops "$desktops"
}
case="the title bar's close during a held NmcInit"
start_recorded "$recording_dir" NMCLIB_HOLD_CALL=NmcInit:"$release"
click_control Com1
click_control Brush
click_control Init
wait_call NmcInit
close_from_title_bar
window_manager_handled_all
release_call
wait_for_exit_without_box
expect_status 0
expect_calls "NmcInit COM1: 19200" "NmcInit released" "NmcGetModType 1" NmcShutdown
echo "e2e: $case lets the step finish, then shuts the network down once"

# --- A fatal binding failure, and a library with a thread of its own -------------------------------

case="a library without ServoSetGain"
start_recorded "$(library_without ServoSetGain)"
start_up Com1 Brush
click_control Gains
answer_message enter
wait_for_panel_exit
expect_status 1
expect_calls "${startup_calls[@]}" NmcShutdown
echo "e2e: $case is reported, then the network is shut down once and the program fails"

case="a library with its own thread, Exit"
start_recorded "$recording_dir" NMCLIB_START_THREAD=1
start_up Com1 Brush
click_control Exit
wait_for_exit_without_box
expect_status 0
expect_calls "${startup_calls[@]}" NmcShutdown

case="a library with its own thread and without ServoSetPhase"
start_recorded "$(library_without ServoSetPhase)" NMCLIB_START_THREAD=1
start_up Com1 SsDrive
load_gains
type_into Adv 5
type_into Ph 3
click_control Enable
answer_message enter
wait_for_panel_exit
expect_status 1
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120" \
    "ServoStopMotor 1 1" NmcShutdown
echo "e2e: a library that runs a thread of its own stays loaded to the end: no crash"

# --- Keyboard and mouse ----------------------------------------------------------------------------

case="the whole sequence by keyboard"
start_recorded "$recording_dir"
xdotool key space Tab space Tab
xdotool key space
wait_call NmcGetModType
xdotool key space
wait_call ServoSetGain
xdotool key space
wait_call "ServoStopMotor 1 5"
# After Enable Servo a stray Space reads the position; a move takes a deliberate Shift+Tab.
xdotool key space
wait_call ServoGetPos
xdotool key shift+Tab shift+Tab space
wait_call ServoLoadTraj
exited "$app" && fail "$case: a Space press ended the program"
close_from_title_bar
wait_for_exit_without_box
expect_status 0
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0" \
    "ServoStopMotor 1 1" "ServoStopMotor 1 5" "NmcReadStatus 1 1" "ServoGetPos 1" \
    "ServoLoadTraj 1 151 2000 100000 100 0" NmcShutdown
echo "e2e: $case walks the sequence with Space, never lands on Exit and moves only by choice"

case="the corrected Adv and Ph typed right after their range messages"
start_recorded "$recording_dir"
start_up Com1 SsDrive
load_gains
type_into Adv 16
type_into Ph 12
click_control Enable
answer_message enter
wait_call "ServoStopMotor 1 1"
# No click into the box: once the window manager has given the panel the focus back, the keys go
# where the message sent the focus, replacing the old value.
wait_for "the panel to have the focus" panel_has_focus
xdotool type --delay 20 3
click_control Enable
answer_message click
wait_call "ServoStopMotor 1 1"
wait_for "the panel to have the focus" panel_has_focus
xdotool type --delay 20 4
click_control Enable
wait_call "ServoStopMotor 1 5"
click_control Exit
wait_for_exit_without_box
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120" \
    "ServoStopMotor 1 1" "ServoStopMotor 1 1" "ServoStopMotor 1 1" "ServoSetPhase 1 3 4" \
    "ServoStopMotor 1 5" NmcShutdown
echo "e2e: $case replace the rejected ones"

case="Return and Enter on a focused button"
start_recorded "$recording_dir"
xdotool key space Tab space Tab Return
wait_call NmcGetModType
xdotool key KP_Enter
wait_call ServoSetGain
click_control Exit
wait_for_exit_without_box
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0" NmcShutdown
echo "e2e: $case presses it"

case="clicks in the blank right part of the port options"
start_recorded "$recording_dir" NMCLIB_MODULE_TYPE=1
click_control Brush 0.95
expected=()
for port in 1 2 3 4; do
    click_control "Com$port" 0.95
    click_control Init
    answer_message enter
    expected+=("NmcInit COM$port: 19200" "NmcGetModType 1")
done
click_control Exit
wait_for_exit_without_box
expect_calls "${expected[@]}" NmcShutdown

case="a click in the blank right part of SS-Drive motor"
start_recorded "$recording_dir"
click_control SsDrive 0.95
click_control Com1 0.95
click_control Init
wait_call NmcGetModType
load_gains
click_control Exit
wait_for_exit_without_box
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120" NmcShutdown
echo "e2e: a click anywhere in an option's area selects it"

# Started with its standard streams closed, and a note of the toolkit's at the start (the runtime
# folder not set): each stream gets the null device first, so that the files that the program
# opens next (the signals' socket pair, the display connection) do not take their numbers and
# what is written to standard error does not land in the display connection, which would stall.
case="all three standard streams closed at the start"
rm -f "$record"
: >"$work/panel.log"
start_panel sh -c 'exec "$@" <&- >&- 2>&-' sh env -u XDG_RUNTIME_DIR LD_LIBRARY_PATH="$recording_dir" \
    NMCLIB_RECORD="$record" "$program"
start_up Com1 Brush
load_gains
click_control Exit
wait_for_exit_without_box
expect_status 0
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0" NmcShutdown
echo "e2e: $case: the panel runs and ends by Exit"

# --- No display, and the simulated launcher without the system's record of its place --------------

# Without a display to open the program says so in one line naming the variables that it looked
# at, and ends with status 1; the library is never loaded.
#   ENVIRONMENT (for env)|THE LINE ON STANDARD ERROR
no_display_cases=(
    "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM|kestravo-example: no display to open: DISPLAY is not set, WAYLAND_DISPLAY is not set, QT_QPA_PLATFORM is not set"
    "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:999|kestravo-example: no display to open: DISPLAY is \":999\", WAYLAND_DISPLAY is not set, QT_QPA_PLATFORM is not set"
    "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb|kestravo-example: no display to open: DISPLAY is not set, WAYLAND_DISPLAY is not set, QT_QPA_PLATFORM is \"xcb\""
)
for row in "${no_display_cases[@]}"; do
    IFS='|' read -r environment expected_line <<<"$row"
    case="no display ($environment)"
    rm -f "$record"
    status=0
    # shellcheck disable=SC2086 # the environment's words
    env $environment LD_LIBRARY_PATH="$recording_dir" NMCLIB_RECORD="$record" "$program" \
        2>"$work/stderr.txt" || status=$?
    expect_status 1
    printf '%s\n' "$expected_line" | diff -u - "$work/stderr.txt" >&2 ||
        fail "$case: standard error is not the one line expected"
    [[ ! -e $record ]] || fail "$case: the library was loaded: $(cat "$record")"
    echo "e2e: $case: one line on standard error, status 1"
done

# Started from a folder of the caller's choosing by its name alone (argv[0]), in a mount namespace
# whose /proc is empty: the launcher does not take that name for its place, and never loads the
# libnmclib.so that the named folder holds.
case="the simulated launcher without /proc, named after another folder"
simulated_program=$(dirname "$program")/kestravo-example-simulated
elsewhere=$work/elsewhere
mkdir -p "$elsewhere/bin" "$elsewhere/lib/kestravo-example"
cp "$recording_dir/libnmclib.so" "$elsewhere/lib/kestravo-example/libnmclib.so"
# A file by the name given, so that a search by that name finds something there.
: >"$elsewhere/bin/kestravo-example-simulated"
if unshare --mount --fork true 2>/dev/null; then
    rm -f "$record"
    status=0
    NMCLIB_RECORD="$record" timeout 60 unshare --mount --fork bash -c \
        'mount -t tmpfs none /proc && exec -a "$1" "$0"' "$simulated_program" \
        "$elsewhere/bin/kestravo-example-simulated" 2>"$work/stderr.txt" || status=$?
    expect_status 1
    grep -q '^kestravo-example: cannot find the simulated controller' "$work/stderr.txt" ||
        fail "$case: standard error does not say so: $(cat "$work/stderr.txt")"
    [[ ! -e $record ]] || fail "$case: a library was loaded: $(cat "$record")"
    echo "e2e: $case reports that it cannot find its simulator, status 1"
else
    echo "e2e: $case: not run, this machine does not allow a mount namespace (unshare --mount)"
fi

# --- The display goes away, under a library written in C++ -------------------------------------------

# The library's static state records when it is built and destroyed; the network is shut down
# while the state is whole, at the toolkit's exit(1) as at Exit. A library that was never loaded
# is not loaded at the end: its state is never built, and no call arrives.
#   LIBRARY|WHEN|STATUS|EXPECTED, the last naming the array of the expected record.
recorded_then_shut_down=("${startup_calls[@]}" NmcShutdown)
built_at_load_then_shut_down=("state built" "${startup_calls[@]}" NmcShutdown "state destroyed")
built_at_first_call_then_shut_down=("${startup_calls[0]}" "state built" "${startup_calls[1]}"
    NmcShutdown "state destroyed")
# Built by a later call than the library's first: the first ServoSetGain, at Set Gains.
built_at_later_call_then_shut_down=("${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"
    "state built" NmcShutdown "state destroyed")
waited_then_shut_down=("${startup_calls[0]}" "NmcInit waited its full 1500 ms" "${startup_calls[1]}"
    NmcShutdown)
nothing_recorded=()
display_cases=(
    "recording|lost display after start-up|1|recorded_then_shut_down"
    "recording|lost display during a wait in NmcInit|1|waited_then_shut_down"
    "recording|lost display with a message box open|1|recorded_then_shut_down"
    "state_built_at_load|lost display after start-up|1|built_at_load_then_shut_down"
    "state_built_at_first_call|lost display after start-up|1|built_at_first_call_then_shut_down"
    "state_built_at_load|lost display before any press|1|nothing_recorded"
    "state_built_at_load|Exit after start-up|0|built_at_load_then_shut_down"
    "state_built_at_first_call|Exit after start-up|0|built_at_first_call_then_shut_down"
    "state_built_at_later_call|lost display after the gains|1|built_at_later_call_then_shut_down"
    "state_built_at_later_call|Exit after the gains|0|built_at_later_call_then_shut_down"
)
for row in "${display_cases[@]}"; do
    IFS='|' read -r library when expected_status expected_name <<<"$row"
    declare -n expected_record=$expected_name
    case="$when, library $library"
    if [[ $library == recording ]]; then
        library_dir=$recording_dir
    else
        library_dir=$work/$library
        mkdir -p "$library_dir"
        cp "$static_state_dir/nmclib_$library.so" "$library_dir/libnmclib.so"
    fi
    case $when in
    *"during a wait in NmcInit")
        start_recorded "$library_dir" NMCLIB_INIT_DELAY_MS=1500
        click_control Com1
        click_control Brush
        press_init_and_wait_in_it
        ;;
    *"with a message box open")
        # The module-type message, which waits for the operator.
        start_recorded "$library_dir" NMCLIB_MODULE_TYPE=1
        click_control Com1
        click_control Brush
        click_control Init
        wait_for "the message box" has_window KestravoExample
        ;;
    *"before any press") start_recorded "$library_dir" ;;
    *)
        start_recorded "$library_dir"
        start_up Com1 Brush
        [[ $when != *"after the gains" ]] || load_gains
        ;;
    esac
    if [[ $when == Exit* ]]; then
        click_control Exit
        wait_for_exit_without_box
    else
        # The X server ends under the running panel; the toolkit then calls exit(1).
        kill "$x_server"
        wait_for_panel_exit
    fi
    expect_status "$expected_status"
    if ((${#expected_record[@]} == 0)); then
        [[ ! -s $record ]] || fail "$case: the library was loaded at the end: $(cat "$record")"
        echo "e2e: $case: the library is never loaded"
    else
        expect_calls "${expected_record[@]}"
        echo "e2e: $case: NmcShutdown once, while the library is whole"
    fi
    unset -n expected_record
    [[ $when == Exit* ]] || start_x_session
done
