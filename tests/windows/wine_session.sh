# Shared by the tests that drive the installed Windows panel under Wine: the private X session of
# x11_session.sh, one Wine server for the prefix in WINEPREFIX that lasts as long as the session,
# and the operator's view of a message box through the clipboard. Source it.

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x11_session.sh"

needs wine wineserver xclip
[[ -d ${WINEPREFIX:-} ]] || fail "WINEPREFIX does not name a Wine prefix"
export WINEDEBUG=${WINEDEBUG:--all}
# The Windows toolkit has a platform of its own; the X session's choice is for Linux programs.
unset QT_QPA_PLATFORM

# Wine's services, and its desktop on this session's display, start with the first program and
# end with the server, before the X server goes. A server that an earlier test left is gone first:
# a new one cannot start while it is still ending.
#
# The server is persistent, and it and Wine's services leave this test's process tree at once: a
# test that CTest ends at its time-out (killing the tree, with no EXIT trap) would leave them
# running for ever. A watcher outside the tree, whose process id the prefix keeps, ends the server
# once this shell has gone; the EXIT trap ends the watcher first, and the next session ends a
# watcher left by a killed one before its own server starts, so that none ends another's server.
session_watch=$WINEPREFIX/kestravo-session-watch.pid
end_session_watcher() {
    local watcher
    watcher=$(cat "$session_watch" 2>/dev/null) || return 0
    if grep -qs wine_session_watch "/proc/$watcher/cmdline"; then
        kill "$watcher" 2>/dev/null || true
    fi
    rm -f "$session_watch"
}
end_session_watcher
wineserver --kill 2>/dev/null || true
wineserver --wait 2>/dev/null || true
wineserver --persistent
# Started from a subshell that ends at once: the watcher is no child of this shell, whose tree a
# time-out kills.
(setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; wineserver --kill' \
    wine_session_watch "$$" >/dev/null 2>&1 </dev/null & echo $! >"$session_watch")
trap 'end_session_watcher; wineserver --kill 2>/dev/null || true; cleanup' EXIT

# A path of this machine as a Windows program sees it: on drive Z:.
windows_path() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }

record=$work/calls.txt

# Starts a Windows program of the panel with a fresh record of its library calls; extra settings
# for env (NAME=VALUE, -u NAME) first, the program last, and the program's arguments in the array
# panel_arguments (none unless set). The simulated launcher's window carries its own caption.
panel_arguments=()
start_windows_panel() {
    local panel_caption=$plain_caption
    [[ ${*: -1} == *-simulated.exe ]] && panel_caption=$simulated_caption
    rm -f "$record"
    : >"$work/panel.log"
    start_panel "${@:1:$#-1}" NMCLIB_RECORD="$(windows_path "$record")" wine "${@: -1}" \
        "${panel_arguments[@]}"
}

# The recording library writes its lines the Windows way, ending in CR LF.
expect_calls() {
    printf '%s\n' "$@" >"$work/expected.txt"
    diff -u "$work/expected.txt" <(tr -d '\r' <"$record") >&2 ||
        fail "$case: the recorded calls differ from the expected ones (- expected, + recorded)"
}

# The panel's status; a failure shows the panel's output, and wineboot's where wineboot_log names
# its file.
expect_status() {
    [[ $status -eq $1 ]] && return 0
    local output
    output=$(cat "$work/panel.log")
    if [[ -n ${wineboot_log:-} ]]; then
        output+=$'\n'"wineboot: $(cat "$wineboot_log" 2>/dev/null)"
    fi
    fail "$case: the panel ended with status $status, not $1; its output:"$'\n'"$output"
}

# Checks that the open message box says exactly TEXT under the title "KestravoExample" with one
# OK button, then closes it with Enter.
expect_message() {
    local dashes=---------------------------
    copy_message
    local expected
    expected=$(printf '%s\n' "$dashes" KestravoExample "$dashes" "$1" "$dashes" "OK   " "$dashes")
    [[ $message == "$expected" ]] ||
        fail "$case: the message box differs; expected:"$'\n'"$expected"$'\n'"shown:"$'\n'"$message"
    answer_message enter
}
