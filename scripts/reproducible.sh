# shellcheck shell=bash
# Sourced by the packaging scripts, from the clone's top folder, so that the same commit gives the
# same bytes whoever builds it, wherever and whenever:
# - SOURCE_DATE_EPOCH, the date of every time stamp in what they make (file and archive entry
#   times, rcc's resource times, the PE headers' time stamps), is the last commit's date, or the
#   date of the last entry of data/changelog in a copy without its git history. A date that the
#   caller has set already is kept.
# - The umask is Debian's build umask, so that the caller's never reaches a permission.
# It also defines print_artefacts, which prints what the packaging scripts made.

umask 022

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    # A clone (or a worktree, whose .git is a file) has its history here; a copy without it, such
    # as a release archive unpacked inside some other repository, has none. Where the history is,
    # it gives the date or the build stops: a git that cannot read it must not date the build
    # otherwise. It is read whoever owns the clone (git's safe.directory, for this command only):
    # the build runs this clone's code anyway.
    if [[ -e .git ]]; then
        SOURCE_DATE_EPOCH=$(git -c safe.directory='*' log -1 --format=%ct) ||
            { echo "Cannot read the last commit's date in $PWD" >&2; exit 1; }
    else
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l data/changelog -S Timestamp)
    fi
fi
export SOURCE_DATE_EPOCH

# print_artefacts NAME=FILE...
# Writes a SHA256SUMS file into each folder of the given files, with the checksums of the given
# files that are in it, then prints each file's name and full path, NAME=PATH, one a line, in the
# order given, so that a caller picks an artefact by its name (sed -n 's/^deb=//p').
print_artefacts() {
    local artefact file dir names=() paths=() dirs i
    for artefact in "$@"; do
        names+=("${artefact%%=*}")
        paths+=("$(realpath "${artefact#*=}")")
    done
    mapfile -t dirs < <(for file in "${paths[@]}"; do dirname "$file"; done | sort -u)
    for dir in "${dirs[@]}"; do
        for file in "${paths[@]}"; do
            if [[ $(dirname "$file") == "$dir" ]]; then
                (cd "$dir" && sha256sum "$(basename "$file")")
            fi
        done >"$dir/SHA256SUMS"
    done
    for i in "${!paths[@]}"; do
        printf '%s=%s\n' "${names[i]}" "${paths[i]}"
    done
}
