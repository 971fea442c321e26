# The part of every end-to-end test's set-up that needs no display: failing with a message, a work
# folder ($work) that is removed on exit together with the processes in pids, and waits that last
# as long as the test's own time limit. Source it (x11_session.sh does); a test whose messages
# begin with another name than "e2e" sets e2e_name first.

fail() { echo "${e2e_name:-e2e}: $*" >&2; exit 1; }

# Fails unless every tool named is installed.
needs() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null || fail "needs '$tool', which is not installed (scripts/install-deps.sh installs it)"
    done
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Every wait lasts until the event it needs, for as long as the test's own time limit allows: the
# test's CTest time-out, handed to it in e2e_time_limit (in seconds), less a few seconds in which
# the test still says what it was waiting for before CTest would end it. On a quiet machine each
# wait ends within milliseconds; on a loaded one no wait has a shorter limit of its own. A check
# run by hand, outside CTest, has no time limit; there each wait gives up after five minutes.
# The limits are in the shell's own SECONDS, counted from the test's start.
if [[ -n ${e2e_time_limit:-} ]]; then
    wait_deadline=$((e2e_time_limit - 10))
    start_wait() { :; }
else
    start_wait() { wait_deadline=$((SECONDS + 300)); }
fi
time_left() { ((SECONDS < wait_deadline)); }

# Polls a condition every 20 ms until it holds.
wait_for() {
    local what=$1; shift
    start_wait
    until "$@"; do
        time_left || fail "timed out waiting for $what"
        sleep 0.02
    done
}
