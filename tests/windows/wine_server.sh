#!/bin/sh
# wine_server.sh start WATCH_FILE [STALE_FILE...] | stop WATCH_FILE
# The one Wine server that the Windows unit and loader tests of a build folder share, for the
# prefix in WINEPREFIX: start makes the prefix and runs a server that stays until stop, so that no
# test program ever meets a server that is ending by itself (a program that connects just as the
# server's persistence runs out dies with "wine client error: recvmsg: Connection reset by peer").
# The server is ended by stop, or, when a test run is interrupted before it, once the process that
# ran start (CTest) has gone: a watcher, whose process id WATCH_FILE holds, waits for that. stop
# succeeds whether or not a server is still running; start first ends whatever an interrupted run
# left, watcher and server, and the STALE_FILEs that it may have left in the prefix. Run it from
# CTest itself, not through another shell, whose end would end the server.
set -u
action=$1 watch_file=$2
shift 2

end_watcher() {
    [ -f "$watch_file" ] || return 0
    watcher=$(cat "$watch_file")
    # Only the watcher itself, should its process id have been taken by another since.
    if grep -qs wine_server_watch "/proc/$watcher/cmdline"; then
        kill "$watcher" 2>/dev/null
    fi
    rm -f "$watch_file"
}

# Ends the server if one runs and waits until it has gone; no server is not an error.
end_server() {
    wineserver --kill 2>/dev/null
    wineserver --wait 2>/dev/null
    return 0
}

case $action in
start)
    end_watcher
    end_server
    rm -f "$@"
    # The server runs in the prefix's folder; Wine fills an empty one at the first program.
    mkdir -p "$WINEPREFIX" || exit 1
    # The server and Wine's own services are detached from CTest's output, which would otherwise
    # wait for them at every test.
    wineserver --persistent >/dev/null 2>&1 </dev/null || exit 1
    # The watcher, detached from CTest's output too and from the terminal's signals;
    # wine_server_watch names it for end_watcher.
    run=$PPID
    setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; wineserver --kill' \
        wine_server_watch "$run" >/dev/null 2>&1 </dev/null &
    echo $! >"$watch_file"
    # The prefix is made, and Wine's services started, before any test program runs.
    ${WINE:-wine} cmd /c exit >/dev/null 2>&1 </dev/null
    exit 0
    ;;
stop)
    end_watcher
    end_server
    ;;
*)
    echo "usage: wine_server.sh start WATCH_FILE [STALE_FILE...] | stop WATCH_FILE" >&2
    exit 2
    ;;
esac
