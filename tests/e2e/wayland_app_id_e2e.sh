#!/usr/bin/env bash
# Each launcher's program names its window to a Wayland desktop by the id of its own desktop
# entry: the app_id that it gives its toplevel, read from the requests that it sends to a headless
# compositor of this test's own (the client's protocol log, WAYLAND_DEBUG).
#
#   wayland_app_id_e2e.sh PROGRAM SIMULATED_PROGRAM
set -euo pipefail

program=$(realpath "$1")
simulated_program=$(realpath "$2")

e2e_name="wayland e2e"
source "$(dirname "$0")/test_session.sh"
needs weston

# The compositor's own runtime folder, which holds its socket.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=wayland-kestravo-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    >"$work/weston.log" 2>&1 &
compositor=$!
pids+=("$compositor")
compositor_ready() {
    kill -0 "$compositor" 2>/dev/null || fail "the compositor ended at its start: $(cat "$work/weston.log")"
    [[ -S $XDG_RUNTIME_DIR/$socket ]]
}
wait_for "the compositor" compositor_ready

has_app_id() { grep -q 'xdg_toplevel@[0-9]*\.set_app_id(' "$work/protocol.log"; }

# PROGRAM, the app_id that its window must have, and the caption that it shows.
cases=("$program|org.kestravo.KestravoExample|KESTRAVO EXAMPLE"
    "$simulated_program|org.kestravo.KestravoExample.Simulated|KESTRAVO EXAMPLE (simulated controller)")
for row in "${cases[@]}"; do
    IFS='|' read -r panel expected caption <<<"$row"
    : >"$work/protocol.log"
    env --default-signal QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client \
        "$panel" 2>"$work/protocol.log" &
    app=$!
    pids+=("$app")
    wait_for "$(basename "$panel")'s window" has_app_id
    app_id=$(grep -o 'xdg_toplevel@[0-9]*\.set_app_id("[^"]*")' "$work/protocol.log" | tail -n 1 |
        sed 's/.*set_app_id("\(.*\)")/\1/')
    [[ $app_id == "$expected" ]] || fail "$(basename "$panel")'s window has the app_id \"$app_id\", not \"$expected\""
    grep -qF "set_title(\"$caption\")" "$work/protocol.log" ||
        fail "$(basename "$panel")'s window is not captioned \"$caption\""
    kill -s TERM "$app"
    wait_for "$(basename "$panel") to end" eval '! kill -0 "$app" 2>/dev/null'
    wait "$app" 2>/dev/null || true
    echo "wayland e2e: $(basename "$panel")'s window has the app_id $expected"
done
