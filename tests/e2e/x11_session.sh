# Shared by the tests that drive the built panel in a private X server: starts Xvfb and a window
# manager, finds the panel's controls from its window geometry, and acts on them with real X input
# events. Source it; it sets DISPLAY, and removes its work folder (\$work, test_session.sh) on exit.

source "$(dirname "${BASH_SOURCE[0]}")/test_session.sh"
needs Xvfb openbox xdotool xwininfo xprop import

# --- The X server and the window manager ----------------------------------------------------------

# Starts a fresh X server with its window manager and sets $x_server to the server's process; a
# test that ends a server under the panel starts the next one with this.
start_x_session() {
    # The last server and its window manager are gone first, so that none of them holds on to
    # the display that the next server takes.
    if [[ -n ${x_server:-} ]]; then
        kill "$x_server" "$window_manager" 2>/dev/null || true
        wait "$x_server" "$window_manager" 2>/dev/null || true
    fi
    rm -f "$work/display"
    # -noreset: the server keeps running as it is when its last client leaves. Without it, a
    # client that comes and goes (the check below, or one of another session that still names a
    # display number which this server has taken over) resets the server, and a window manager
    # that connects meanwhile fails to open the display.
    Xvfb -displayfd 3 -screen 0 "${x11_screen:-1280x1024}x24" -nolisten tcp -noreset \
        3>"$work/display" 2>>"$work/xvfb.log" &
    x_server=$!
    pids+=("$x_server")
    wait_for "the X server" test -s "$work/display"
    export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
    wait_for "the X server to answer a client" x_server_answers
    openbox >>"$work/openbox.log" 2>&1 &
    window_manager=$!
    pids+=("$window_manager")
    wait_for "the window manager" window_manager_ready
}
# Whether this session's X server takes a client; a server that has ended fails the test at once.
x_server_answers() {
    kill -0 "$x_server" 2>/dev/null || fail "the X server ended at its start: $(cat "$work/xvfb.log")"
    xwininfo -root >/dev/null 2>&1
}
# Whether the window manager has announced itself with its own property on the root window; a
# window manager that has ended instead fails the test at once, with what it said.
window_manager_ready() {
    kill -0 "$window_manager" 2>/dev/null ||
        fail "the window manager ended at its start: $(cat "$work/openbox.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
start_x_session

# --- Finding windows and controls -----------------------------------------------------------------

# A visible window by its whole title, taken literally; xdotool matches an extended regular
# expression, ignoring case, so the title's own ( ) . and the like are escaped first.
visible_window() {
    local pattern
    pattern=$(printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g')
    xdotool search --onlyvisible --name "^$pattern\$" 2>/dev/null | head -n1
}
has_window() { [[ -n $(visible_window "$1") ]]; }
# The panel's words as an operator copies them: without the marks (U+2066, U+2069 and U+200E)
# that isolate each path in a report as left-to-right text.
without_marks() { sed 's/\xe2\x81\xa6//g; s/\xe2\x81\xa9//g; s/\xe2\x80\x8e//g'; }

# Copies the open message box of a Windows program under Wine with Ctrl+C, as a Windows message box
# allows; Wine hands the clipboard to X. Sets $message to what was copied: the title, the text and
# the buttons, each followed by a line of dashes.
copy_message() {
    wait_for "a message box" has_window KestravoExample
    local box
    box=$(visible_window KestravoExample)
    printf 'nothing copied' | xclip -selection clipboard
    # Ctrl+C again every second until something is copied: a box that is still being shown may
    # miss the keys.
    start_wait
    while time_left; do
        timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
        xdotool key ctrl+c
        for _ in $(seq 50); do
            message=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')
            [[ $message == 'nothing copied' ]] || return 0
            sleep 0.02
        done
    done
    fail "${case:+$case: }Ctrl+C in the message box copied nothing"
}
no_window() { [[ -z $(visible_window "$1") ]]; }

# The client area of a window on the screen: X Y WIDTH HEIGHT.
client_area() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Where the controls lie, from the window's own layout table (printed by layout_targets, whose
# path is in $layout_targets): NAME INDEX LEFT TOP WIDTH HEIGHT in twips of the client area.
[[ -x ${layout_targets:-} ]] || fail "layout_targets is not set to the layout printer"
declare -A twips
while read -r name index left top width height; do
    if [[ $name == client ]]; then # the first line: client WIDTH HEIGHT
        client_twips_w=$index client_twips_h=$left
    else
        twips["$name $index"]="$left $top $width $height"
    fi
done < <("$layout_targets")

# The short names the tests use for the controls of the table.
declare -A control_of=(
    [Com1]="ComPortRB 0" [Com2]="ComPortRB 1" [Com3]="ComPortRB 2" [Com4]="ComPortRB 3"
    [Brush]="DriveTypeRB 0" [SsDrive]="DriveTypeRB 1" [Adv]="AdvTB -1" [Ph]="PhTB -1"
    [Init]="InitControllersBtn -1" [Gains]="SetMotorGainsBtn -1" [Enable]="EnableServoBtn -1"
    [Move2000]="Move2000Btn -1" [Move0]="Move0Btn -1" [ReadPosition]="ReadPositionBtn -1"
    [Exit]="ExitBtn -1"
)

# Clicks a control where an operator would aim: the middle of a button or text box, the indicator
# at the left end of an option. An optional fraction of the control's width (0.9: near its right
# end) aims there instead. The window keeps the table's proportions at whatever scale it has.
click_control() {
    local x y w h left top width height tx ty
    read -r x y w h < <(client_area "$panel")
    read -r left top width height <<<"${twips[${control_of[$1]}]}"
    if [[ -n ${2:-} ]]; then
        tx=$(awk -v l="$left" -v w="$width" -v f="$2" 'BEGIN {printf "%d", l + w * f}')
    elif [[ ${control_of[$1]} == *RB* ]]; then
        tx=$((left + 150))
    else
        tx=$((left + width / 2))
    fi
    ty=$((top + height / 2))
    xdotool mousemove $((x + (tx * w + client_twips_w / 2) / client_twips_w)) \
        $((y + (ty * h + client_twips_h / 2) / client_twips_h)) click 1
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


# The pictures in a window's _NET_WM_ICON, one line each: WIDTHxHEIGHT, marked when the picture
# lacks the dark blue (0xff1f4e79) of the panel's icon.
icon_pictures() {
    xprop -id "$1" -notype -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON |
        awk '{ sub(/^[^ ]* /, ""); n = split($0, v, /, */); i = 1
               while (i < n) { w = v[i]; h = v[i + 1]; ours = 0
                   for (j = i + 2; j < i + 2 + w * h; j++) if (v[j] == 4280241785) ours = 1
                   printf "%dx%d%s\n", w, h, ours ? "" : " another"; i += 2 + w * h } }'
}

exited() { ! kill -0 "$1" 2>/dev/null; }

# The mouse pointer in the screen's far corner, off the panel's window, so that no control is
# shown hovered: the last click leaves it over whichever control it pressed.
pointer_aside() {
    local width height
    read -r width height < <(xdotool getdisplaygeometry)
    xdotool mousemove "$((width - 1))" "$((height - 1))"
}

# A picture of a window (its X id, or root) as it is on the screen now, into the file given, taken
# once two pictures in a row agree but for a text cursor's blink (a few pixels): the window has been
# painted. With a third file, the picture must also differ from that one by more than that: the
# window shows something new since (a wizard's next page, once a key has been taken).
settled_picture() {
    local window=$1 out=$2 before=${3:-}
    import -window "$window" "$work/picture-a.png"
    start_wait
    while time_left; do
        sleep 0.1
        import -window "$window" "$out"
        if pictures_agree "$work/picture-a.png" "$out" &&
            { [[ -z $before ]] || ! pictures_agree "$before" "$out"; }; then
            return 0
        fi
        mv "$out" "$work/picture-a.png"
    done
    fail "${case:+$case: }the window ${before:+did not change or }did not settle"
}
# Two pictures of the same size that differ in at most 50 pixels (picture_tolerance, if set).
pictures_agree() {
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1) || [[ $differing =~ ^[0-9]+$ ]] || return 1
    ((differing <= ${picture_tolerance:-50}))
}
# The same for the panel's window, exactly as it is: no pixel may differ.
panel_picture() {
    pointer_aside
    # Wine notices that the pointer has left a control only at its next check, a moment later.
    sleep 0.5
    import -window "$panel" "$work/picture-a.png"
    start_wait
    while time_left; do
        sleep 0.1
        import -window "$panel" "$1"
        compare -metric AE "$work/picture-a.png" "$1" null: 2>/dev/null && return 0
        mv "$1" "$work/picture-a.png"
    done
    fail "the panel's window did not settle"
}
# Whether the panel's window now looks exactly as the picture in the file given.
panel_looks_like() {
    pointer_aside
    import -window "$panel" "$work/picture-now.png"
    compare -metric AE "$1" "$work/picture-now.png" null: 2>/dev/null
}

# The calls recorded by the recording library in the file $record of the calling test, one line
# each ("ServoStopMotor 1 5"; a Windows library ends its lines in CR LF). A wait names the line that
# it expects: the whole line, or its first words (a call's name, with as many of its arguments as
# tell it apart). The line is looked for after the one that the last wait found since the panel
# started, so that a call made again is waited for again, and never taken for its earlier copy.
calls_seen=0
call_recorded() {
    local at
    [[ -f $record ]] || return 1
    at=$(awk -v from="$calls_seen" -v want="$1" '{ sub(/\r$/, "") }
            NR > from && ($0 == want || index($0, want " ") == 1) { print NR; found = 1; exit }
            END { exit !found }' "$record") || return 1
    calls_seen=$at
}
wait_call() { wait_for "\"$1\" to be recorded" call_recorded "$1"; }

# Chooses a port and a drive type and presses Initialize Controllers, then waits for the start-up's
# last call to reach the recording library; load_gains presses Set Motor Gains and waits for its call.
start_up() {
    click_control "$1"
    click_control "$2"
    click_control Init
    wait_call NmcGetModType
}
load_gains() {
    click_control Gains
    wait_call ServoSetGain
}

# The panel's caption: the plain program's; the simulated launcher's names the simulator.
plain_caption="KESTRAVO EXAMPLE"
simulated_caption="KESTRAVO EXAMPLE (simulated controller)"

# Starts the panel with the given environment (NAME=VALUE ... PROGRAM) and waits for its window,
# whose title must be exactly $panel_caption (the plain program's unless set otherwise); sets $app
# to its process and $panel to its window. Every signal starts at its default action, as from a
# desktop's menu: a background job of a script would otherwise start with SIGINT ignored.
start_panel() {
    local caption=${panel_caption:-$plain_caption} title
    # The window of an earlier panel with this caption may outlast its process for a moment (under
    # Wine until its desktop lets it go); it would be taken for this panel's window.
    wait_for "the earlier panel's window \"$caption\" to go" no_window "$caption"
    # The record's lines so far are an earlier panel's.
    calls_seen=0
    [[ ! -f ${record:-} ]] || calls_seen=$(wc -l <"$record")
    env --default-signal "$@" 2>>"$work/panel.log" &
    app=$!
    pids+=("$app")
    wait_for "the panel's window \"$caption\"" has_window "$caption"
    panel=$(visible_window "$caption")
    title=$(xdotool getwindowname "$panel")
    [[ $title == "$caption" ]] || fail "the panel's caption is \"$title\", not \"$caption\""
}

# The same for the simulated launcher's program.
start_simulated_panel() { panel_caption=$simulated_caption start_panel "$@"; }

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

# The same, failing with the given text if a message box shows meanwhile.
wait_for_panel_exit_without_box() {
    start_wait
    while time_left; do
        has_window KestravoExample && fail "$1"
        exited "$app" && break
        sleep 0.02
    done
    wait_for_panel_exit
}

