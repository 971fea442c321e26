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
command -v python3 >/dev/null || fail "needs 'python3', which is not installed (scripts/install-deps.sh installs it)"

record=$work/calls.txt

# Starts the panel against a library folder with a fresh record; extra NAME=VALUE settings first.
start_recorded() {
    local library_dir=$1; shift
    rm -f "$record"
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
    click_control Init
    wait_lines 1
    sleep 0.3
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
    sleep 0.5
    exited "$app" && fail "$case: the signal ended the panel"
    load_gains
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
    click_control Init
    wait_lines 1
    sleep 0.3
    kill -s "$first" "$app"
    sleep 0.1
    kill -s "$second" "$app"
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
wait_lines 2
xdotool key space
wait_lines 3
xdotool key space
wait_lines 5
# After Enable Servo a stray Space reads the position; a move takes a deliberate Shift+Tab.
xdotool key space
wait_lines 7
xdotool key shift+Tab shift+Tab space
wait_lines 8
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
wait_lines 4
# No click into the box: once the window manager has given the panel the focus back, the keys go
# where the message sent the focus, replacing the old value.
wait_for "the panel to have the focus" panel_has_focus
xdotool type --delay 20 3
click_control Enable
answer_message click
wait_lines 5
wait_for "the panel to have the focus" panel_has_focus
xdotool type --delay 20 4
click_control Enable
wait_lines 8
click_control Exit
wait_for_exit_without_box
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120" \
    "ServoStopMotor 1 1" "ServoStopMotor 1 1" "ServoStopMotor 1 1" "ServoSetPhase 1 3 4" \
    "ServoStopMotor 1 5" NmcShutdown
echo "e2e: $case replace the rejected ones"

case="Return and Enter on a focused button"
start_recorded "$recording_dir"
xdotool key space Tab space Tab Return
wait_lines 2
xdotool key KP_Enter
wait_lines 3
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
wait_lines 2
load_gains
click_control Exit
wait_for_exit_without_box
expect_calls "${startup_calls[@]}" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120" NmcShutdown
echo "e2e: a click anywhere in an option's area selects it"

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
        click_control Init
        wait_lines 1
        sleep 0.3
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
