#!/usr/bin/env bash
# The ends of the installed Windows panel under Wine, each followed by exactly one NmcShutdown:
# Exit, the title bar's close and the end of the Windows session. On the way, the messages for a
# wrong module type and a Ph value out of range are read back from their boxes.
#
#   panel_ends_e2e.sh PREFIX RECORDING_DLL PARTIAL_LIBRARY_DIR STATIC_STATE_LIBRARY_DIR
set -euo pipefail

prefix=$(realpath "$1")
recording_dll=$(realpath "$2")
partial_dir=$(realpath "$3")
static_state_dir=$(realpath "$4")

source "$(dirname "$0")/wine_session.sh"

programs=$work/programs
cp -r "$prefix/bin" "$programs"
cp "$recording_dll" "$programs/nmclib.dll"
panel_program=$programs/kestravo-example.exe

startup_calls=("NmcInit COM1: 19200" "NmcGetModType 1")

case="Exit after a Ph value out of range"
start_windows_panel "$panel_program"
start_up Com1 SsDrive
load_gains
type_into Adv 5
type_into Ph 10
click_control Enable
expect_message 'Can'\''t enable the servo.  The "Ph" value is out of range (0 - 9).'
click_control Exit
wait_for_panel_exit_without_box "$case: a message box appeared"
expect_status 0
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120" \
    "ServoStopMotor 1 1" NmcShutdown
echo "windows e2e: $case shuts the network down once"

case="the title bar's close after a wrong module type"
start_windows_panel NMCLIB_MODULE_TYPE=1 "$panel_program"
click_control Com1
click_control Brush
click_control Init
expect_message "Can not continue.  Module 1 is not a KESTRAVO board."
close_from_title_bar
wait_for_panel_exit_without_box "$case: a message box appeared"
expect_status 0
expect_calls "${startup_calls[@]}" NmcShutdown
echo "windows e2e: $case shuts the network down once"

# --- Input made while a library call holds the window ------------------------------------------

# As on Linux (e2e/panel_ends_e2e.sh): a click or a key made while a slow call runs, queued in the
# thread's message queue, is dropped when the call has returned; so is one that a library which
# handles the thread's messages itself during its call lets through (a click on Exit while NmcInit
# pumps messages). Once the call has returned, Read Position is clicked until it is acted on; then
# a click on the same control acts. The call is held until the test releases it, and the test does
# so once the library has seen the input reach the thread: waiting in its queue (a held call looks
# at the queue and leaves the input there) or handled by the library's own message loop.
# A click on Initialize Controllers that the pumping library let through would start the step
# again inside its own call: its second NmcInit has no line of its own to look for ("-"), and the
# comparison of the whole record at the end shows it.
#   SETTING|PRESS|INPUT DURING THE CALL|CLICKED AFTER|ITS CALL|EXPECTED, the last naming an array.
release=$work/release
gains_brush="ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"
init_held=("NmcInit COM1: 19200" "NmcInit: input arrived during the call" "NmcInit released"
    "NmcGetModType 1" "$gains_brush" NmcShutdown)
enable_held=("${startup_calls[@]}" "$gains_brush" "ServoStopMotor 1 1"
    "ServoStopMotor: input arrived during the call" "ServoStopMotor released" "ServoStopMotor 1 5"
    "ServoStopMotor released" "ServoLoadTraj 1 151 2000 100000 100 0" NmcShutdown)
hold="NMCLIB_HOLD_CALL"
pump="NMCLIB_PUMP_UNTIL"
busy_input_cases=(
    "$hold=NmcInit|Init|click Gains|Gains|$gains_brush|init_held"
    "$hold=NmcInit|Init|key Return|Gains|$gains_brush|init_held"
    "$hold=ServoStopMotor|Enable|click Move2000|Move2000|ServoLoadTraj 1 151 2000 100000 100 0|enable_held"
    "$hold=ServoStopMotor|Enable|key shift+Tab shift+Tab space|Move2000|ServoLoadTraj 1 151 2000 100000 100 0|enable_held"
    "$pump=NmcInit|Init|click Init|Gains|-|init_held"
    "$pump=NmcInit|Init|click Exit|Gains|NmcShutdown|init_held"
)
record_text() { if [[ -f $record ]]; then tr -d '\r' <"$record"; fi; }
read_position_taken() {
    record_text | grep -qx 'ServoGetPos 1' && return 0
    click_control ReadPosition
    return 1
}
ended_calls() { (($(record_text | grep -c ' released$') >= $1)); }
acted_calls() { (($(record_text | grep -vc -e '^NmcReadStatus 1 1$' -e '^ServoGetPos 1$') >= $1)); }
for row in "${busy_input_cases[@]}"; do
    IFS='|' read -r setting press input after acted expected_name <<<"$row"
    declare -n expected_record=$expected_name
    case="$input during ${setting#NMCLIB_} (the $press step)"
    rm -f "$release"
    start_windows_panel "$setting:$(windows_path "$release")" "$panel_program"
    case $press in
    Init) click_control Com1; click_control Brush ;;
    Enable) start_up Com1 Brush; load_gains ;;
    esac
    click_control "$press"
    # The held call has begun: it is recorded before it waits.
    held=${setting#*=}
    wait_call "$held"
    if [[ $input == click* ]]; then
        click_control "${input#click }"
    else
        # shellcheck disable=SC2086 # one or more keys
        xdotool key ${input#key }
    fi
    wait_call "$held: input arrived during the call"
    : >"$release"
    wait_for "the step's held calls to return" ended_calls \
        "$(printf '%s\n' "${expected_record[@]}" | grep -c ' released$')"
    wait_for "a click on Read Position to be taken" read_position_taken
    [[ $acted == - ]] || ! record_text | grep -qxF "$acted" ||
        fail "$case: the input made during the call was acted on"
    exited "$app" && fail "$case: the panel ended"
    click_control "$after"
    wait_for "the click on $after after the call" acted_calls $((${#expected_record[@]} - 1))
    click_control Exit
    wait_for_panel_exit_without_box "$case: a message box appeared"
    expect_status 0
    printf '%s\n' "${expected_record[@]}" >"$work/expected.txt"
    diff -u "$work/expected.txt" <(record_text | grep -vx -e 'NmcReadStatus 1 1' -e 'ServoGetPos 1') >&2 ||
        fail "$case: the recorded calls differ from the expected ones (- expected, + recorded)"
    unset -n expected_record
    echo "windows e2e: $case is dropped; a click on $after after the call acts"
done

# The end of the Windows session: wineboot sends the session's end to every window and then, as
# Windows does, ends the processes that are still running. The network must have been shut down
# by then: while the notice is handled, once, whether or not the library had been used, and also
# with a message box open.
# With "box-open", a message box is open already; the second argument is the status expected.
# The program ends on its own while it handles the notice, before wineboot would end it with a
# status of its choosing, so the status is the program's.
end_session() {
    local expected_status=${2:-0}
    wineboot --end-session --kill >"$work/wineboot.log" 2>&1 &
    local wineboot=$!
    pids+=("$wineboot")
    if [[ ${1:-} == box-open ]]; then
        wait_for_panel_exit
    else
        wait_for_panel_exit_without_box "$case: a message box appeared while the session ended"
    fi
    wait_for "wineboot to end" exited "$wineboot"
    wait "$wineboot" || fail "$case: wineboot failed: $(cat "$work/wineboot.log")"
    wineboot_log=$work/wineboot.log expect_status "$expected_status"
}

case="the end of the Windows session before any press"
start_windows_panel "$panel_program"
end_session
expect_calls NmcShutdown

case="the end of the Windows session after start-up"
start_windows_panel "$panel_program"
start_up Com1 Brush
end_session
expect_calls "${startup_calls[@]}" NmcShutdown

# The notice waits for a library call in progress, which runs its full time, as does the rest of
# the button's step; the network is shut down after it.
case="the end of the Windows session during a wait in NmcInit"
start_windows_panel NMCLIB_INIT_DELAY_MS=1500 "$panel_program"
click_control Com1
click_control Brush
click_control Init
# The call is in progress once it is recorded: Sleep, which nothing interrupts, follows.
wait_call NmcInit
end_session
expect_calls "${startup_calls[0]}" "NmcInit waited its full 1500 ms" "${startup_calls[1]}" \
    NmcShutdown

case="the end of the Windows session with a message box open"
start_windows_panel NMCLIB_MODULE_TYPE=1 "$panel_program"
click_control Com1
click_control Brush
click_control Init
wait_for "the message box" has_window KestravoExample
end_session box-open
expect_calls "${startup_calls[@]}" NmcShutdown
echo "windows e2e: the end of the Windows session shuts the network down once before the program ends"

# The session ends while NmcInit is still in progress in a library that handles the thread's
# messages itself (a message loop of its own while it waits, or a box of its own), so that the
# session's notices reach the panel inside that call; with a library that holds a lock for each
# call, too. Nothing enters the library from inside its call: NmcShutdown comes only after NmcInit
# has returned, or not at all when wineboot ends the process first; the session's end completes.
#   SETTINGS (space-separated)|WHAT THE CALL DOES
session_in_call_cases=(
    "NMCLIB_PUMP_MS=NmcInit:3000|pumps messages"
    "NMCLIB_PUMP_MS=NmcInit:3000 NMCLIB_LOCK=1|pumps messages"
    "NMCLIB_OWN_BOX=NmcInit|shows its own box"
    "NMCLIB_OWN_BOX=NmcInit NMCLIB_LOCK=1|shows its own box"
)
for row in "${session_in_call_cases[@]}"; do
    IFS='|' read -r settings what <<<"$row"
    case="the end of the Windows session while NmcInit $what ($settings)"
    # shellcheck disable=SC2086 # the settings are words of their own
    start_windows_panel $settings "$panel_program"
    click_control Com1
    click_control Brush
    click_control Init
    wait_call NmcInit
    [[ $what != *box* ]] || wait_for "the library's own box" has_window nmclib
    wineboot --end-session --kill >"$work/wineboot.log" 2>&1 &
    wineboot=$!
    pids+=("$wineboot")
    wait_for "the panel to end" exited "$app"
    wait_for "wineboot to end" exited "$wineboot"
    wait "$wineboot" || fail "$case: wineboot failed: $(cat "$work/wineboot.log")"
    status=0
    wait "$app" || status=$?
    record_text >"$work/seen.txt"
    ! grep -q ' entered during ' "$work/seen.txt" ||
        fail "$case: the library was entered from inside its call: $(cat "$work/seen.txt")"
    [[ $(head -n 1 "$work/seen.txt") == "NmcInit COM1: 19200" ]] ||
        fail "$case: the record does not begin with NmcInit: $(cat "$work/seen.txt")"
    if grep -qx NmcShutdown "$work/seen.txt"; then
        # The program ended itself, once NmcInit had returned, with its own status.
        grep -B1 -x NmcShutdown "$work/seen.txt" | head -n 1 | grep -q -e 'handled messages' -e 'own box answered' ||
            fail "$case: NmcShutdown did not follow the end of NmcInit: $(cat "$work/seen.txt")"
        expect_status 0
        echo "windows e2e: $case: NmcShutdown once NmcInit has returned"
    else
        ! grep -qv '^NmcInit' "$work/seen.txt" ||
            fail "$case: more was sent after NmcInit: $(cat "$work/seen.txt")"
        echo "windows e2e: $case: wineboot ended the panel inside NmcInit, nothing sent into it"
    fi
    # A panel that Wine ended inside a call of a library that handles messages leaves a process
    # behind that holds on to the X pointer, so that the next panel gets no clicks (a Wine quirk):
    # each case starts with a Wine server and an X server of its own.
    wineserver --kill 2>/dev/null || true
    start_x_session
    wineserver --persistent
done

# The session ends while the report of a library that cannot be used is open: the program fails,
# and the library is shut down if it was loaded, and not loaded again if it could not be.
#   LIBRARY (a DLL of the partial folder, or none)|EXPECTED, the last naming the expected record.
shut_down_only=(NmcShutdown)
nothing=()
report_cases=("nmclib_without_NmcInit|shut_down_only" "none|nothing")
for row in "${report_cases[@]}"; do
    IFS='|' read -r library expected_name <<<"$row"
    declare -n expected_record=$expected_name
    case="the end of the Windows session with the report of library $library open"
    rm -f "$programs/nmclib.dll"
    [[ $library == none ]] || cp "$partial_dir/$library.dll" "$programs/nmclib.dll"
    start_windows_panel "$panel_program"
    click_control Com1
    click_control Brush
    click_control Init
    wait_for "the report" has_window KestravoExample
    end_session box-open 1
    if ((${#expected_record[@]} == 0)); then
        [[ ! -s $record ]] || fail "$case: the library was loaded: $(cat "$record")"
    else
        expect_calls "${expected_record[@]}"
    fi
    unset -n expected_record
    echo "windows e2e: $case fails, with NmcShutdown once if the library was loaded"
done
cp "$recording_dll" "$programs/nmclib.dll"

# A library written in C++ whose network state is a static object, built when the library is loaded
# or by its first call, which records when it is built and destroyed: the session's end shuts the
# network down while that state is whole, once. Windows may end the process after the session's
# end before the library's destructors run (under Wine they do not), so the state's destruction
# may follow, but nothing else.
#   LIBRARY|EXPECTED, the last naming the array of the expected record.
built_at_load=("state built" "${startup_calls[@]}" NmcShutdown)
built_at_first_call=("${startup_calls[0]}" "state built" "${startup_calls[1]}" NmcShutdown)
for row in "state_built_at_load|built_at_load" "state_built_at_first_call|built_at_first_call"; do
    IFS='|' read -r library expected_name <<<"$row"
    declare -n expected_record=$expected_name
    case="the end of the Windows session after start-up, library $library"
    cp "$static_state_dir/nmclib_$library.dll" "$programs/nmclib.dll"
    start_windows_panel "$panel_program"
    start_up Com1 Brush
    end_session
    printf '%s\n' "${expected_record[@]}" >"$work/expected.txt"
    diff -u "$work/expected.txt" <(tr -d '\r' <"$record" | sed '${/^state destroyed$/d}') >&2 ||
        fail "$case: the recorded calls differ from the expected ones (- expected, + recorded)"
    unset -n expected_record
    echo "windows e2e: $case shuts the network down once, while the library is whole"
done

# Nobody is asked anything while the session ends: a library that cannot be bound then is not
# reported in a message box, which would hold up the session's end until Windows ends the program.
# It is reported on standard error, and the program fails: it ends with its own status while it
# handles the notice, before wineboot would end it with status 0 (which it did nearly every time,
# while the program's own exit won the race now and then under load).
case="the end of the Windows session with a library without NmcShutdown"
cp "$partial_dir/nmclib_without_NmcShutdown.dll" "$programs/nmclib.dll"
start_windows_panel "$panel_program"
start_up Com1 Brush
end_session "" 1
expect_calls "${startup_calls[@]}"
grep -q NmcShutdown "$work/panel.log" ||
    fail "$case: the missing NmcShutdown was not reported on standard error"
echo "windows e2e: $case shows nothing, reports on standard error and fails"
