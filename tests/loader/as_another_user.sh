#!/bin/sh
# as_another_user.sh FILE COMMAND...
# Runs COMMAND by a user who may not read FILE: as root, FILE becomes root's with mode 0600 and
# COMMAND runs as nobody; otherwise FILE keeps its owner, the user who runs COMMAND, with mode 0000.
set -eu
file=$1
shift
if [ "$(id -u)" -eq 0 ]; then
    if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
        echo "as_another_user.sh: no setpriv or no user nobody, so no other user to run as" >&2
        exit 77
    fi
    chown root:root "$file"
    chmod 0600 "$file"
    exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- "$@"
fi
chmod 0000 "$file"
exec "$@"
