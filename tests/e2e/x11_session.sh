# Shared by the tests that drive the built panel in a private X server: starts Xvfb and a window
# manager, finds the panel's controls from its window geometry, and acts on them with real X input
# events. Source it; it sets DISPLAY and removes its work folder (\$work) on exit.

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

# Polls a condition every 20 ms for at most wait_seconds (generous for a loaded machine; on a
# quiet one each wait ends within milliseconds).
wait_seconds=20
wait_for() {
    local what=$1; shift
    for _ in $(seq $((wait_seconds * 50))); do
        if "$@"; then return 0; fi
        sleep 0.02
    done
    fail "timed out waiting for $what"
}

# --- The X server and the window manager ----------------------------------------------------------

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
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
        timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
        xdotool key Return
    else
        # The OK button stands alone at the bottom right of the box.
        read -r x y w h < <(client_area "$box")
        xdotool mousemove $((x + w - 50)) $((y + h - 24)) click 1
    fi
    wait_for "the message box to close" no_window KestravoExample
}


exited() { ! kill -0 "$1" 2>/dev/null; }

# Starts the panel with the given environment (NAME=VALUE ... PROGRAM) and waits for its window;
# sets $app to its process and $panel to its window.
start_panel() {
    env "$@" 2>>"$work/panel.log" &
    app=$!
    pids+=("$app")
    wait_for "the panel's window" has_window "KESTRAVO EXAMPLE"
    panel=$(visible_window "KESTRAVO EXAMPLE")
}

# Closes the panel from its title bar: the close button is the last one at its right end.
close_from_title_bar() {
    local x y w h
    read -r x y w h < <(client_area "$panel")
    xdotool mousemove $((x + w - 11)) $((y - 10)) click 1
}

# Waits for the panel to end; sets $status to its exit status.
wait_for_panel_exit() {
    wait_for "the panel to end" exited "$app"
    status=0
    wait "$app" || status=$?
}

