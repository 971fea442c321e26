#!/bin/sh
# with_private_cache.sh [--unlisted] FOLDER COMMAND...
# Runs COMMAND with a loader configuration that names FOLDER and a loader cache that ldconfig
# rebuilt from it, both put over /etc/ld.so.conf and /etc/ld.so.cache in a private mount namespace:
# the machine's own files stay as they are. --unlisted: the cache is rebuilt without FOLDER, as
# before an "ldconfig" after the library was put there. Needs root (unshare and mount), or it skips.
set -eu
listed=yes
if [ "$1" = --unlisted ]; then
    listed=no
    shift
fi
folder=$1
shift
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null 2>&1; then
    echo "with_private_cache.sh: a private mount namespace needs root and unshare" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$folder" >"$work/ld.so.conf"
if [ $listed = yes ]; then
    ldconfig -f "$work/ld.so.conf" -C "$work/ld.so.cache"
else
    : >"$work/empty.conf"
    ldconfig -f "$work/empty.conf" -C "$work/ld.so.cache"
fi
unshare --mount --propagation private -- sh -c '
    mount --bind "$1/ld.so.conf" /etc/ld.so.conf &&
    mount --bind "$1/ld.so.cache" /etc/ld.so.cache &&
    shift && exec "$@"' sh "$work" "$@"
