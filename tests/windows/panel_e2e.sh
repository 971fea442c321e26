#!/usr/bin/env bash
# Drives the installed Windows panel under Wine as an operator would, in a private X server with a
# window manager, using real X input events only: what reached the controller library, what the
# operator was told, and how the program ended.
#
#   panel_e2e.sh PREFIX RECORDING_DLL OTHER_ARCHITECTURE_DLL OUTPUT_DIR
#
# Run 1: the main path for "SS-Drive motor" on "Com 2" against a recording nmclib.dll beside the
#        program, with the messages for a missing port, a missing drive type and an Adv value out
#        of range read back from their boxes; ends with Exit. The recorded calls must be those of
#        the Linux end-to-end test. Saves a screenshot after Read Position as OUTPUT_DIR/panel.png.
# Run 2: no nmclib.dll beside the program nor on PATH: the report names the library and where the
#        program looked, and the program ends with status 1.
# Run 3: an nmclib.dll of the other architecture beside the program: reported, status 1.
# Run 4: kestravo-example-simulated.exe with a recording nmclib.dll on PATH uses the simulator.
# Run 5: a copy of it without its simulator: the report names the one file that it opened and does
#        not advise starting the simulated panel; status 1.
# Then: both programs started with the toolkit's -title and -reverse keep their caption and look
#        exactly as they do without them.
set -euo pipefail

prefix=$(realpath "$1")
recording_dll=$(realpath "$2")
other_dll=$(realpath "$3")
out_dir=$(realpath -m "$4")
mkdir -p "$out_dir"

source "$(dirname "$0")/wine_session.sh"

# A copy of the installed programs' folder with the given nmclib.dll beside them.
programs_with() {
    local dir=$work/$1
    cp -r "$prefix/bin" "$dir"
    cp "$2" "$dir/nmclib.dll"
    echo "$dir"
}

# --- Run 1: the main path -------------------------------------------------------------------------

case="the main path"
beside=$(programs_with beside "$recording_dll")
start_windows_panel NMCLIB_POSITION=1250 "$beside/kestravo-example.exe"
# The window manager is handed the panel's own icon, not a generic one.
icon_pictures "$panel" | grep -qv ' another$' ||
    fail "$case: the window's icon is not the panel's: $(icon_pictures "$panel" | tr '\n' ' ')"
click_control Init
expect_message "Please select a Com port."
click_control Com2
click_control Init
expect_message "Please select a drive type."
click_control SsDrive
click_control Init
wait_call NmcGetModType
load_gains
type_into Adv 16
type_into Ph 9
click_control Enable
expect_message 'Can'\''t enable the servo.  The "Adv" value is out of range (1 - 15).'
wait_call "ServoStopMotor 1 1"
type_into Adv 14.5
click_control Enable
wait_call "ServoStopMotor 1 5"
click_control Move2000
wait_call "ServoLoadTraj 1 151 2000"
click_control ReadPosition
wait_call ServoGetPos
import -window "$panel" "$out_dir/panel.png"
click_control Move0
wait_call "ServoLoadTraj 1 151 0"
click_control Exit
wait_for_panel_exit_without_box "$case: a message box appeared at Exit"
expect_status 0
expect_calls "NmcInit COM2: 19200" "NmcGetModType 1" "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120" \
    "ServoStopMotor 1 1" "ServoStopMotor 1 1" "ServoSetPhase 1 14 9" "ServoStopMotor 1 5" \
    "ServoLoadTraj 1 151 2000 100000 100 0" "NmcReadStatus 1 1" "ServoGetPos 1" \
    "ServoLoadTraj 1 151 0 100000 100 0" NmcShutdown
echo "windows e2e: $case passed; screenshot in $out_dir/panel.png"

# --- Run 2: no controller library -----------------------------------------------------------------

case="no nmclib.dll"
start_windows_panel -u WINEPATH "$prefix/bin/kestravo-example.exe"
click_control Com1
click_control Brush
click_control Init
copy_message
for part in '"nmclib.dll"' "$(windows_path "$prefix/bin")"; do
    [[ $message == *"$part"* ]] || fail "$case: the report does not name $part:"$'\n'"$message"
done
answer_message enter
wait_for_panel_exit
expect_status 1
echo "windows e2e: $case is reported with where the program looked, status $status"

# --- Run 3: a library of the other architecture ---------------------------------------------------

case="an nmclib.dll of the other architecture"
other=$(programs_with other "$other_dll")
start_windows_panel "$other/kestravo-example.exe"
click_control Com1
click_control Brush
click_control Init
copy_message
[[ $message == *'"nmclib.dll"'* ]] || fail "$case: the report does not name nmclib.dll:"$'\n'"$message"
answer_message enter
wait_for_panel_exit
expect_status 1
[[ ! -e $record ]] || fail "$case: the library of the other architecture was called: $(cat "$record")"
echo "windows e2e: $case is reported, status $status"

# --- Run 4: the simulated launcher ----------------------------------------------------------------

case="the simulated launcher"
start_windows_panel WINEPATH="$(windows_path "$(dirname "$recording_dll")")" \
    "$prefix/bin/kestravo-example-simulated.exe"
click_control Com1
click_control Brush
click_control Init
click_control Exit
wait_for_panel_exit_without_box "$case: a message box appeared; it could not use the simulated controller"
expect_status 0
[[ ! -e $record ]] || fail "$case: the library on PATH was used instead of the simulator: $(cat "$record")"
echo "windows e2e: $case uses the simulator, not the nmclib.dll on PATH"

# --- Run 5: the simulated launcher without its simulator -------------------------------------------

case="the simulated launcher without its simulator"
lonely=$work/no-simulator
cp -r "$prefix/bin" "$lonely"
rm -rf "$lonely/simulator"
start_windows_panel "$lonely/kestravo-example-simulated.exe"
click_control Com1
click_control Brush
click_control Init
copy_message
simulator="$(windows_path "$lonely")\\simulator\\nmclib.dll"
[[ $message == *"It was looked for in $simulator only"* ]] ||
    fail "$case: the report does not name the one file $simulator:"$'\n'"$message"
for wrong in "folders on PATH" "To try the panel" "(simulated controller)"; do
    [[ $message != *"$wrong"* ]] || fail "$case: the report holds \"$wrong\":"$'\n'"$message"
done
answer_message enter
wait_for_panel_exit
expect_status 1
echo "windows e2e: $case names the one file and does not advise starting itself, status $status"

# --- The toolkit's own options change nothing -----------------------------------------------------

# As on Linux: the programs have no command line, although the toolkit on Windows could read one
# from the process's own command line. Given -title and -reverse, each program keeps its caption
# (start_panel checks it) and looks exactly as it does without them.
declare -A program_of=([panel]="$beside/kestravo-example.exe"
    [simulated]="$beside/kestravo-example-simulated.exe")
for which in panel simulated; do
    case="the $which program started with -title \"Other title\" -reverse"
    panel_arguments=()
    start_windows_panel "${program_of[$which]}"
    panel_picture "$work/without-options.png"
    click_control Exit
    wait_for_panel_exit
    panel_arguments=(-title "Other title" -reverse)
    start_windows_panel "${program_of[$which]}"
    wait_for "$case to look as without them" panel_looks_like "$work/without-options.png"
    click_control Exit
    wait_for_panel_exit_without_box "$case: a message box appeared"
    expect_status 0
    echo "windows e2e: $case keeps its caption and looks as without them"
done
panel_arguments=()
