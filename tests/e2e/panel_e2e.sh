#!/usr/bin/env bash
# Drives the built panel as an operator would, in a private X server with a window manager, using
# real X input events only, and checks what reached the controller library.
#
#   panel_e2e.sh PROGRAM RECORDING_LIBRARY_DIR OUTPUT_DIR
#
# Run 1: the main path for "SS-Drive motor" on "Com 2" against the recording library, ending with
#        a close from the title bar; the recorded calls must match exactly. Saves a screenshot of
#        the panel after Read Position as OUTPUT_DIR/panel.png.
# Run 2: a copy of the program in a folder of its own, with no controller library to be found:
#        a start-up press must show a message box and end the program with a failure status.
set -euo pipefail

program=$(realpath "$1")
recording_dir=$(realpath "$2")
out_dir=$(realpath -m "$3")
mkdir -p "$out_dir"

fail() { echo "e2e: $*" >&2; exit 1; }

for tool in Xvfb openbox xdotool xwininfo xprop import; do
    command -v "$tool" >/dev/null || fail "needs '$tool', which is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Polls a condition every 20 ms for at most a few seconds.
wait_for() {
    local what=$1; shift
    for _ in $(seq 250); do
        if "$@"; then return 0; fi
        sleep 0.02
    done
    fail "timed out waiting for $what"
}

# --- The X server and the window manager ----------------------------------------------------------

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

# --- Finding windows and controls -----------------------------------------------------------------

visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
has_window() { [[ -n $(visible_window "$1") ]]; }
no_window() { [[ -z $(visible_window "$1") ]]; }

# The client area of a window on the screen: X Y WIDTH HEIGHT.
client_area() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Points to aim at, in twips from the client area's top-left corner: the middle of each button and
# text box, and the indicator at the left end of each option.
declare -A at=(
    [Com1]="390 465" [Com2]="390 705" [Com3]="390 945" [Com4]="390 1185"
    [Brush]="390 1807" [SsDrive]="390 2137" [Adv]="1327 2407" [Ph]="1327 2722"
    [Init]="4207 427" [Gains]="4207 1027" [Enable]="4207 1627" [Move2000]="4207 2227"
    [Move0]="4207 2827" [ReadPosition]="1042 3802" [Exit]="4207 3667"
)

# The window keeps the proportions of its 6285 by 4320 twip layout at whatever scale it has.
click_control() {
    local x y w h tx ty
    read -r x y w h < <(client_area "$panel")
    read -r tx ty <<<"${at[$1]}"
    xdotool mousemove $((x + (tx * w + 3142) / 6285)) $((y + (ty * h + 2160) / 4320)) click 1
}

type_into() {
    click_control "$1"
    xdotool key ctrl+a BackSpace
    xdotool type --delay 20 "$2"
}

# Waits for a message box, then closes it with Enter or with a click on its OK button.
answer_message() {
    wait_for "a message box" has_window KestravoExample
    local box x y w h
    box=$(visible_window KestravoExample)
    if [[ $1 == enter ]]; then
        xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
        xdotool key Return
    else
        # The OK button stands alone at the bottom right of the box.
        read -r x y w h < <(client_area "$box")
        xdotool mousemove $((x + w - 50)) $((y + h - 24)) click 1
    fi
    wait_for "the message box to close" no_window KestravoExample
}

has_lines() { [[ -f $record ]] && (($(wc -l <"$record") >= $1)); }
wait_lines() { wait_for "$1 recorded calls" has_lines "$1"; }

exited() { ! kill -0 "$1" 2>/dev/null; }

# --- Run 1: the main path -------------------------------------------------------------------------

record=$work/calls.txt
env LD_LIBRARY_PATH="$recording_dir" NMCLIB_RECORD="$record" NMCLIB_POSITION=1250 \
    QT_QPA_PLATFORM=xcb "$program" 2>"$work/panel.log" &
app=$!
pids+=("$app")
wait_for "the panel's window" has_window "KESTRAVO EXAMPLE"
panel=$(visible_window "KESTRAVO EXAMPLE")

click_control Init
answer_message enter
click_control Com2
click_control SsDrive
click_control Init
wait_lines 2
click_control Gains
wait_lines 3
type_into Adv 16
type_into Ph 9
click_control Enable
answer_message click
wait_lines 4
type_into Adv 14.5
click_control Enable
wait_lines 7
click_control Move2000
wait_lines 8
# The keyboard path: from the Move button, Tab twice reaches Read Position, Space presses it.
xdotool key Tab Tab space
wait_lines 10
import -window "$panel" "$out_dir/panel.png"
click_control Move0
wait_lines 11

# Close from the title bar: the close button is the last one at its right end.
read -r x y w h < <(client_area "$panel")
xdotool mousemove $((x + w - 11)) $((y - 10)) click 1
wait_for "the panel to end" exited "$app"
status=0
wait "$app" || status=$?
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

# --- Run 2: no controller library to be found -----------------------------------------------------

mkdir "$work/alone"
cp "$program" "$work/alone/"
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=xcb "$work/alone/$(basename "$program")" 2>"$work/alone.log" &
app=$!
pids+=("$app")
wait_for "the panel's window" has_window "KESTRAVO EXAMPLE"
panel=$(visible_window "KESTRAVO EXAMPLE")
click_control Com3
click_control Brush
click_control Init
answer_message enter
wait_for "the panel to end" exited "$app"
status=0
wait "$app" || status=$?
[[ $status -ne 0 ]] || fail "the panel ended with status 0 although no controller library could be found"
echo "e2e: missing library passed (status $status)"
