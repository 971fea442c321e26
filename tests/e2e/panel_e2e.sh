#!/usr/bin/env bash
# Drives the built panel as an operator would, in a private X server with a window manager, using
# real X input events only, and checks what reached the controller library.
#
#   panel_e2e.sh PROGRAM RECORDING_LIBRARY_DIR OUTPUT_DIR SIMULATED_PROGRAM SIMULATOR_FROM_BINDIR
#
# Run 1: the main path for "SS-Drive motor" on "Com 2" against the recording library, ending with
#        a close from the title bar; the recorded calls must match exactly. Saves a screenshot of
#        the panel after Read Position as OUTPUT_DIR/panel.png.
# Run 2: a copy of the program in a folder of its own, started from a working folder that holds a
#        recording libnmclib.so, with nothing on LD_LIBRARY_PATH: the working folder is never
#        searched, so a start-up press must show a message box and end the program with a failure
#        status, and the library there must receive nothing.
# Run 3: the simulated launcher's program, which opens the simulated controller by its place
#        relative to the program: with the recording library on the loader's search path, its
#        caption must name the simulator, and start-up and Exit must reach the simulator, not the
#        recording library. A copy of it without the simulator reports the one file that it
#        opened (SIMULATOR_FROM_BINDIR, relative to the program's folder).
# Icon:  the window's icon as the window manager reads it (_NET_WM_ICON): the panel's own picture
#        at every size, built into the program, when the icon theme lacks it or holds it only as
#        an SVG (which this toolkit may be unable to draw); the theme's picture where it has one.
set -euo pipefail

program=$(realpath "$1")
recording_dir=$(realpath "$2")
out_dir=$(realpath -m "$3")
simulated_program=$(realpath "$4")
simulator_from_bindir=$5
mkdir -p "$out_dir"

source "$(dirname "$0")/x11_session.sh"

# The theme's icon replaces the built-in one once the window has been painted, so the window
# manager may be handed it a moment after the window appears.
shows_icon() { icon_pictures "$panel" >"$work/icon.txt"; cmp -s "$work/expected-icon.txt" "$work/icon.txt"; }
expect_icon() {
    local what=$1; shift
    printf '%s\n' "$@" >"$work/expected-icon.txt"
    start_wait
    until shows_icon; do time_left || break; sleep 0.02; done
    shows_icon && return 0
    diff -u "$work/expected-icon.txt" "$work/icon.txt" >&2
    fail "$what: the window's icon differs (- expected, + shown)"
}
built_in_icon=(16x16 22x22 24x24 32x32 48x48 64x64)

# --- Run 1: the main path -------------------------------------------------------------------------

record=$work/calls.txt
start_panel LD_LIBRARY_PATH="$recording_dir" NMCLIB_RECORD="$record" NMCLIB_POSITION=1250 "$program"
expect_icon "no icon in the theme" "${built_in_icon[@]}"

click_control Init
answer_message enter
start_up Com2 SsDrive
load_gains
type_into Adv 16
type_into Ph 9
click_control Enable
answer_message click
wait_call "ServoStopMotor 1 1"
type_into Adv 14.5
click_control Enable
wait_call "ServoStopMotor 1 5"
click_control Move2000
wait_call "ServoLoadTraj 1 151 2000"
# The keyboard path: from the Move button, Tab twice reaches Read Position, Space presses it.
xdotool key Tab Tab space
wait_call ServoGetPos
import -window "$panel" "$out_dir/panel.png"
click_control Move0
wait_call "ServoLoadTraj 1 151 0"

close_from_title_bar
wait_for_panel_exit
[[ $status -eq 0 ]] || fail "the panel ended with status $status after a close; log: $(cat "$work/panel.log")"

cat >"$work/expected.txt" <<'CALLS'
NmcInit COM2: 19200
NmcGetModType 1
ServoSetGain 1 100 1000 0 0 255 0 2000 1 120
ServoStopMotor 1 1
ServoStopMotor 1 1
ServoSetPhase 1 14 9
ServoStopMotor 1 5
ServoLoadTraj 1 151 2000 100000 100 0
NmcReadStatus 1 1
ServoGetPos 1
ServoLoadTraj 1 151 0 100000 100 0
NmcShutdown
CALLS
diff -u "$work/expected.txt" "$record" >&2 || fail "the recorded calls differ from the expected ones (- expected, + recorded)"
echo "e2e: main path passed; screenshot in $out_dir/panel.png"

# --- Run 2: a library only in the working folder --------------------------------------------------

mkdir "$work/alone"
cp "$program" "$work/alone/"
planted_record=$work/planted-calls.txt
start_panel -u LD_LIBRARY_PATH -C "$recording_dir" NMCLIB_RECORD="$planted_record" \
    "$work/alone/$(basename "$program")"
click_control Com3
click_control Brush
click_control Init
answer_message enter
wait_for_panel_exit
[[ $status -ne 0 ]] || fail "the panel ended with status 0 although no controller library could be found"
[[ ! -e $planted_record ]] || fail "the library in the working folder was loaded and received: $(cat "$planted_record")"
echo "e2e: a library only in the working folder is not used (status $status)"

# --- Run 3: the simulated controller opened by its place --------------------------------------------

rm -f "$record"
start_simulated_panel LD_LIBRARY_PATH="$recording_dir" NMCLIB_RECORD="$record" "$simulated_program"
click_control Com1
click_control Brush
click_control Init
click_control Exit
wait_for_panel_exit_without_box "the program showed a message box; it could not use the simulated controller"
[[ $status -eq 0 ]] || fail "the program that opens the simulator ended with status $status"
[[ ! -e $record ]] || fail "the library on the search path was used instead of the simulator: $(cat "$record")"
echo "e2e: the simulated launcher says so in its caption, and the simulator opened by its place wins over the loader's search"

# A copy of the simulated launcher without its simulator beside it: the report (on standard error,
# as a signal ends the program before any press) names the one file that it opened, no search, and
# does not advise starting the simulated panel, which is the one reporting.
lonely=$work/no-simulator/bin
mkdir -p "$lonely"
cp "$simulated_program" "$lonely/"
: >"$work/panel.log"
start_simulated_panel LD_LIBRARY_PATH="$recording_dir" NMCLIB_RECORD="$record" \
    "$lonely/$(basename "$simulated_program")"
kill -s TERM "$app"
wait_for_panel_exit_without_box "the simulated launcher without its simulator showed a message box"
simulator=$(realpath -m "$lonely/$simulator_from_bindir/libnmclib.so")
report=$(without_marks <"$work/panel.log")
[[ $report == *"It was looked for in $simulator only"* ]] ||
    fail "the simulated launcher's report does not name the one file $simulator: $report"
for wrong in LD_LIBRARY_PATH "To try the panel" "(simulated controller)"; do
    [[ $report != *"$wrong"* ]] || fail "the simulated launcher's report holds \"$wrong\": $report"
done
echo "e2e: the simulated launcher without its simulator names the one file and does not advise starting itself"

# --- The window's icon from the icon theme ------------------------------------------------------------

theme=$work/data/icons/hicolor
mkdir -p "$theme/scalable/apps" "$theme/48x48/apps"
cp /usr/share/icons/hicolor/index.theme "$theme/"
cp "$(dirname "$0")/../../data/org.kestravo.KestravoExample.svg" "$theme/scalable/apps/"
start_panel XDG_DATA_DIRS="$work/data" LD_LIBRARY_PATH="$recording_dir" "$program"
expect_icon "the theme holds only the SVG" "${built_in_icon[@]}"
click_control Exit
wait_for_panel_exit
convert -size 48x48 xc:red "$theme/48x48/apps/org.kestravo.KestravoExample.png"
start_panel XDG_DATA_DIRS="$work/data" LD_LIBRARY_PATH="$recording_dir" "$program"
expect_icon "the theme holds a picture" "48x48 another"
click_control Exit
wait_for_panel_exit
echo "e2e: the window shows the theme's icon where it can be drawn, its own built-in one otherwise"

# --- The toolkit's own options change nothing ---------------------------------------------------------

# The programs have no command line. The toolkit's -title would retitle the window, hiding the
# simulated launcher's caption, and -reverse would mirror the layout. Given to either program, they
# change nothing: the caption stays its own (start_panel checks it), and the window looks exactly
# as it does when the program is started without them. Start-up and Exit then work as ever.
toolkit_options=(-title "Other title" -reverse)
declare -A starter_of=([panel]=start_panel [simulated]=start_simulated_panel)
declare -A program_of=([panel]=$program [simulated]=$simulated_program)
for which in panel simulated; do
    case="the $which program started with ${toolkit_options[*]}"
    rm -f "$record"
    "${starter_of[$which]}" LD_LIBRARY_PATH="$recording_dir" NMCLIB_RECORD="$record" "${program_of[$which]}"
    panel_picture "$work/without-options.png"
    click_control Exit
    wait_for_panel_exit
    rm -f "$record"
    "${starter_of[$which]}" LD_LIBRARY_PATH="$recording_dir" NMCLIB_RECORD="$record" \
        "${program_of[$which]}" "${toolkit_options[@]}"
    wait_for "$case to look as without them" panel_looks_like "$work/without-options.png"
    click_control Com1
    click_control Brush
    click_control Init
    [[ $which == simulated ]] || wait_call NmcGetModType
    click_control Exit
    wait_for_panel_exit_without_box "$case: a message box appeared"
    [[ $status -eq 0 ]] || fail "$case: the program ended with status $status"
    if [[ $which == panel ]]; then
        printf '%s\n' "NmcInit COM1: 19200" "NmcGetModType 1" NmcShutdown >"$work/expected.txt"
        diff -u "$work/expected.txt" "$record" >&2 || fail "$case: the recorded calls differ (- expected, + recorded)"
    fi
    echo "e2e: $case keeps its caption and looks as without them"
done
