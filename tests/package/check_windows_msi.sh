#!/usr/bin/env bash
# Installs, runs, upgrades and removes the Windows Installer packages with msiexec under Wine, as
# deployment tools do, each case in a fresh prefix (a copy of one 64-bit Windows prefix made at the
# start), with the panel in a private X server. Every msiexec runs with /qn, and no window may show
# while it runs. The table of cases is at the end; each runs for the architectures it names.
#
#   check_windows_msi.sh MSI64 MSI32 RECORDING64 RECORDING32 LAYOUT_TARGETS [CASE...]
#
# The packages are those of scripts/package-windows.sh, in the build folders that made them, each
# with the NSIS installer of the same name beside it (the packages of the next patch version are
# packed from each build); RECORDING64/32 are the recording test libraries of the two
# architectures. CASE names run only those cases; NAME/64 or NAME/32 runs a case for that
# architecture only.
set -euo pipefail

declare -A msi installer recording newer_msi
msi[64]=$(realpath "$1") msi[32]=$(realpath "$2")
installer[64]=${msi[64]%.msi}.exe installer[32]=${msi[32]%.msi}.exe
recording[64]=$(realpath "$3") recording[32]=$(realpath "$4")
export layout_targets=$(realpath "$5")
shift 5
only=" $* "

here=$(dirname "$(realpath "$0")")
source "$here/../e2e/x11_session.sh"
source "$here/wine_panel.sh"
start_package_check "${msi[64]}"

# --- The packages of the next version ------------------------------------------------------------------

# The packages of the next patch version, packed from the same builds (the NSIS installer that
# comes with them with zlib: quicker to pack).
for bits in 64 32; do
    build=$(dirname "${msi[$bits]}")
    name=kestravo-example-$newer-win$bits
    newer_msi[$bits]=$work/newer$bits/$name.msi
    (cd "$build" && cpack -G NSIS -B "$work/newer$bits" -D CPACK_PACKAGE_VERSION="$newer" \
        -D CPACK_PACKAGE_FILE_NAME="$name" -D CPACK_NSIS_COMPRESSOR=zlib -D CPACK_KESTRAVO_PORTABLE_ZIP=OFF) >"$work/cpack$bits.log" 2>&1 ||
        fail "packing version $newer failed: $(cat "$work/cpack$bits.log")"
done

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The names and places of one architecture's panel.
use_architecture() {
    bits=$1
    name="Kestravo Example ($bits-bit)"
    simulated_name="Kestravo Example ($bits-bit, simulated controller)"
    case $bits in
        64) program_files="Program Files" ;;
        32) program_files="Program Files (x86)" ;;
    esac
    default_folder="C:\\$program_files\\Kestravo Example"
}

# The package's product code, from its Property table.
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }

# The uninstall entry of the installed package of this architecture: its key's name (the product
# code), one of its values, and the number of entries, in either view, whose display name starts
# with the panel's.
entry_key() {
    wine reg query "$uninstall_key" /s /reg:$bits 2>/dev/null | tr -d '\r' |
        awk -v name="$name" '/^HKEY/ { key = $0 } $1 == "DisplayName" && substr($0, index($0, "REG_SZ") + 10) == name { print key }'
}
value() {
    local key
    key=$(entry_key)
    [[ -n $key ]] || return 0
    wine reg query "$key" /v "$1" /reg:$bits 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
entries() {
    local view count=0
    for view in /reg:64 /reg:32; do
        count=$((count + $(wine reg query "$uninstall_key" /s $view 2>/dev/null | tr -d '\r' |
            grep -cE '^ *DisplayName *REG_SZ *Kestravo Example' || true)))
    done
    echo "$count"
}

# The Start-menu folder of the panel. Windows Installer puts a per-machine package's links
# (ProgramMenuFolder with ALLUSERS=1) into the Start menu of all users, as the NSIS installer does;
# Wine's msiexec puts them into the installing user's Start menu instead, a difference of Wine's:
# the folder is the one of the two that holds them.
menu_folder() {
    local folder
    for folder in "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name" \
        "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu/Programs/$name"; do
        [[ -d $folder ]] && printf '%s\n' "$folder"
    done
}

# The same without the folders' times, which change as files come and go beside those kept.
files_state() {
    (cd "$1" && find . ! -type d -printf '%y %T@ %p\n' -o -printf '%y %p\n' | LC_ALL=C sort -k3 && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}
# Every file and folder outside Windows' own and the temporary folders.
snapshot() {
    (cd "$drive_c" && find "Program Files" "Program Files (x86)" ProgramData users -path '*/Temp' -prune -o -print | LC_ALL=C sort)
}
# Every line of the machine's and the users' registry that mentions the panel (the Wine server
# writes the registry into the prefix when it ends), without the lines of Windows Installer's own
# records of where it installed files, which it keeps per component.
registry_traces() {
    wineserver --kill
    wineserver --wait 2>/dev/null || true
    grep -i kestravo "$WINEPREFIX"/*.reg || true
    wineserver --persistent
}

# The titles of the visible windows.
visible_titles() {
    local window
    for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        xdotool getwindowname "$window" 2>/dev/null || true
    done
}
# Runs msiexec with the given arguments and /qn, logging into $work/msiexec.log; fails when a
# window shows meanwhile or when it does not end. Sets $status.
msiexec_quietly() {
    rm -f "$work/msiexec.log"
    wine msiexec "$@" /qn /l*v 'Z:'"${work//\//\\}"'\msiexec.log' >>"$work/wine.log" 2>&1 &
    ends_without_window "msiexec $*" $!
}
# Installs a package (its path) with the given extra properties; status 0 or the check fails.
install_package() {
    local package=$1
    shift
    msiexec_quietly /i "Z:${package//\//\\}" "$@"
    [[ $status -eq 0 ]] || fail "msiexec /i $(basename "$package") $* /qn ended with status $status: $(grep -a -i -m3 -E 'error|return value 3' "$work/msiexec.log" | tr -d '\r')"
}
# (The checks read pipes with grep >/dev/null, not grep -q, which stops reading at the first match:
# the writer's broken pipe would fail the pipeline.)
# What the log of the last msiexec says, without carriage returns: Windows writes it in UTF-16
# (with a byte-order mark), Wine in ASCII.
msiexec_log() {
    if [[ $(head -c 2 "$work/msiexec.log" | od -An -tx1 | tr -d ' ') == fffe ]]; then
        iconv -f UTF-16 -t UTF-8 "$work/msiexec.log" | tr -d '\r'
    else
        tr -d '\r' <"$work/msiexec.log"
    fi
}

# The files of the package (from its File and Directory tables), relative to INSTALLDIR, in order.
package_files() {
    local package=$1
    declare -A parent dir_name
    local id par default
    while IFS=$'\t' read -r id par default; do
        default=${default##*|}
        parent[$id]=$par dir_name[$id]=$default
    done < <(msiinfo export "$package" Directory | tr -d '\r' | tail -n +4)
    local file component file_name directory path
    declare -A component_dir
    while IFS=$'\t' read -r component _ directory _; do
        component_dir[$component]=$directory
    done < <(msiinfo export "$package" Component | tr -d '\r' | tail -n +4)
    while IFS=$'\t' read -r file component file_name _; do
        file_name=${file_name##*|}
        directory=${component_dir[$component]}
        path=$file_name
        while [[ $directory != INSTALLDIR ]]; do
            path=${dir_name[$directory]}/$path
            directory=${parent[$directory]}
        done
        printf '%s\n' "$path"
    done < <(msiinfo export "$package" File | tr -d '\r' | tail -n +4) | LC_ALL=C sort
}

# The panel of this architecture is installed whole in the folder (its Windows path) from the
# package (its path): every file of the package, the same bytes as in the tree that it was made
# from, the links, the entry with the package's version.
installed_whole() {
    local package=$1 folder=$2 expected_version dir file menu tree
    expected_version=$(basename "$package" .msi)
    expected_version=${expected_version#kestravo-example-}
    expected_version=${expected_version%-win*}
    dir=$(unix_path "$folder")
    tree=$(dirname "$package")/_CPack_Packages/win$bits/NSIS/$(basename "$package" .msi)
    [[ -d $tree ]] || fail "no installer's tree in $tree"
    # The package's files are the tree's, every one.
    [[ $(package_files "$package") == "$(cd "$tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" ]] ||
        fail "$(basename "$package") does not hold the files of $tree"
    while IFS= read -r file; do
        cmp -s "$tree/$file" "$dir/$file" || fail "$name lacks $folder\\${file//\//\\}, or it is not the package's"
    done < <(package_files "$package")
    [[ $(value DisplayName) == "$name" ]] || fail "the entry's display name is \"$(value DisplayName)\""
    [[ $(value DisplayVersion) == "$expected_version" ]] ||
        fail "the entry's version is \"$(value DisplayVersion)\", not $expected_version"
    [[ $(value Publisher) == "the Kestravo Example developers" ]] || fail "the entry's publisher is \"$(value Publisher)\""
    [[ $(entries) -eq 1 ]] || fail "$(entries) uninstall entries carry the panel's name"
    menu=$(menu_folder)
    [[ -n $menu && $(wc -l <<<"$menu") -eq 1 ]] || fail "not one Start-menu folder \"$name\": $menu"
    [[ $(cd "$menu" && LC_ALL=C ls) == "$(printf '%s\n' "$name.lnk" "$simulated_name.lnk")" ]] ||
        fail "the Start-menu folder holds: $(cd "$menu" && ls)"
    [[ $(link_target "$menu/$name.lnk") == "$folder\\bin\\kestravo-example.exe" ]] ||
        fail "the panel's link leads to $(link_target "$menu/$name.lnk")"
    [[ $(link_target "$menu/$simulated_name.lnk") == "$folder\\bin\\kestravo-example-simulated.exe" ]] ||
        fail "the simulated link leads to $(link_target "$menu/$simulated_name.lnk")"
}
# Nothing of this architecture's package is left: no entry, no links, no file of the package.
removed_whole() {
    local folder=$1 dir file
    dir=$(unix_path "$folder")
    [[ -z $(entry_key) ]] || fail "the entry of $name is still there"
    [[ -z $(menu_folder) ]] || fail "the Start-menu folder of $name is still there"
    while IFS= read -r file; do
        [[ ! -e $dir/$file ]] || fail "$folder\\${file//\//\\} is still there"
    done < <(package_files "${msi[$bits]}")
}

# --- The cases ---------------------------------------------------------------------------------------

# msiexec /i /qn: status 0, the files, links and entry; the simulated link runs the sequence; the
# panel's link uses the operator's nmclib.dll in bin\.
install() {
    local menu
    [[ ! -e $(unix_path "$default_folder")/bin/nmclib.dll ]] || fail "the prefix has an nmclib.dll already"
    install_package "${msi[$bits]}"
    installed_whole "${msi[$bits]}" "$default_folder"
    [[ ! -e $(unix_path "$default_folder")/bin/nmclib.dll ]] || fail "the package installed an nmclib.dll beside the panel"
    grep -qF 'Permission is hereby granted' "$(unix_path "$default_folder")/licenses/LICENSE.txt" ||
        fail "the package installed no licence"
    menu=$(menu_folder)
    simulated_sequence_runs "$(link_target "$menu/$simulated_name.lnk")"
    cp "${recording[$bits]}" "$(unix_path "$default_folder")/bin/nmclib.dll"
    panel_sends_init "$(link_target "$menu/$name.lnk")" "$work/calls.txt"
}

# $version, the operator's nmclib.dll, then $newer over it: one entry, $newer, the library kept and
# used; then $version again: refused, non-zero, the message naming both versions, nothing changed.
upgrade_downgrade() {
    local dir before_files before_entry
    dir=$(unix_path "$default_folder")
    install_package "${msi[$bits]}"
    cp "${recording[$bits]}" "$dir/bin/nmclib.dll"
    install_package "${newer_msi[$bits]}"
    installed_whole "${newer_msi[$bits]}" "$default_folder"
    cmp -s "${recording[$bits]}" "$dir/bin/nmclib.dll" || fail "the upgrade changed or removed the operator's nmclib.dll"
    before_files=$(tree_state "$dir")
    before_entry=$(wine reg query "$(entry_key)" /reg:$bits | tr -d '\r')
    msiexec_quietly /i "Z:${msi[$bits]//\//\\}"
    [[ $status -ne 0 ]] || fail "$version over $newer ended with status 0"
    # Wine's msiexec logs the launch condition that failed, not its message: the message is the
    # package's, with the version that the log shows it found.
    msiexec_log | grep -xF "Property(S): INSTALLED_VERSION = $newer" >/dev/null ||
        fail "the refused downgrade did not find $newer installed: $(msiexec_log | grep -E "INSTALLED_VERSION|Found|DOWNGRADE" | head -n 5)"
    msiinfo export "${msi[$bits]}" LaunchCondition | grep -F "NOT WIX_DOWNGRADE_DETECTED	$name [INSTALLED_VERSION] is installed on this computer. It is newer than $version, which this package installs" >/dev/null ||
        fail "the downgrade's message does not name both versions: $(msiinfo export "${msi[$bits]}" LaunchCondition)"
    [[ $(tree_state "$dir") == "$before_files" ]] || fail "the refused downgrade changed $default_folder"
    [[ $(wine reg query "$(entry_key)" /reg:$bits | tr -d '\r') == "$before_entry" ]] ||
        fail "the refused downgrade changed the entry"
    [[ $(entries) -eq 1 ]] || fail "$(entries) entries after the refused downgrade"
}

# msiexec /x {ProductCode} /qn with the operator's nmclib.dll and a file of the site's in the
# folder: both stay, with their folders; nothing else of the package does, in files, links or
# registry.
uninstall() {
    local dir before code left traces
    before=$(snapshot)
    dir=$(unix_path "$default_folder")
    install_package "${msi[$bits]}"
    cp "${recording[$bits]}" "$dir/bin/nmclib.dll"
    echo "the site's licence" >"$dir/licenses/site-licence.txt"
    code=$(product_code "${msi[$bits]}")
    msiexec_quietly /x "$code"
    [[ $status -eq 0 ]] || fail "msiexec /x $code /qn ended with status $status"
    removed_whole "$default_folder"
    cmp -s "${recording[$bits]}" "$dir/bin/nmclib.dll" || fail "the uninstall changed or removed the operator's nmclib.dll"
    [[ $(cat "$dir/licenses/site-licence.txt") == "the site's licence" ]] || fail "the uninstall removed the site's file"
    left=$(LC_ALL=C comm -13 <(echo "$before") <(snapshot) | tr '\n' '|')
    [[ $left == "$program_files/Kestravo Example|$program_files/Kestravo Example/bin|$program_files/Kestravo Example/bin/nmclib.dll|$program_files/Kestravo Example/licenses|$program_files/Kestravo Example/licenses/site-licence.txt|" ]] ||
        fail "the uninstall left: $left"
    traces=$(registry_traces | grep -v -i -e 'nmclib.dll' -e 'site-licence' || true)
    [[ -z $traces ]] || fail "the uninstall left in the registry: $(head -n 10 <<<"$traces")"
}

# INSTALLDIR= a new folder: the panel there, its links to it; and a folder with files of the
# site's: installed beside them, which stay through the uninstall.
installdir() {
    local folder='C:\Panel' site='C:\Site Panel' dir before
    install_package "${msi[$bits]}" INSTALLDIR="$folder"
    installed_whole "${msi[$bits]}" "$folder"
    [[ ! -e $(unix_path "$default_folder") ]] || fail "INSTALLDIR=$folder also installed into $default_folder"
    msiexec_quietly /x "$(product_code "${msi[$bits]}")"
    [[ $status -eq 0 ]] || fail "the uninstall from $folder ended with status $status"
    # Windows Installer removes the folders that it made once they are empty; Wine's leaves
    # INSTALLDIR itself, empty.
    [[ ! -e $(unix_path "$folder") || -z $(ls -A "$(unix_path "$folder")") ]] ||
        fail "the uninstall left in $folder: $(ls -A "$(unix_path "$folder")")"

    dir=$(unix_path "$site")
    mkdir -p "$dir/bin" "$dir/notes"
    cp "${recording[$bits]}" "$dir/bin/nmclib.dll"
    echo "calibration of line 3" >"$dir/notes/calibration.txt"
    before=$(files_state "$dir")
    install_package "${msi[$bits]}" INSTALLDIR="$site"
    installed_whole "${msi[$bits]}" "$site"
    panel_sends_init "$site\\bin\\kestravo-example.exe" "$work/calls.txt"
    msiexec_quietly /x "$(product_code "${msi[$bits]}")"
    [[ $status -eq 0 ]] || fail "the uninstall from $site ended with status $status"
    [[ $(files_state "$dir") == "$before" ]] ||
        fail "the uninstall from $site did not leave the site's files as they were: $(diff <(echo "$before") <(files_state "$dir"))"
}

# INSTALLDIR= a relative folder (taken from the folder that msiexec runs in), one relative to a
# drive, or a drive's root: each refused with 1603, nothing installed anywhere. Wine gives a
# program's exit code to its caller in 8 bits: 1603 arrives as 67.
installdir_refused() {
    local folder before cwd=$work/cwd
    before=$(snapshot)
    for folder in 'Panel' 'C:Panel' 'C:\'; do
        rm -rf "$cwd"
        mkdir -p "$cwd"
        pushd "$cwd" >/dev/null
        msiexec_quietly /i "Z:${msi[$bits]//\//\\}" INSTALLDIR="$folder"
        popd >/dev/null
        [[ $status -eq $((1603 % 256)) ]] || fail "INSTALLDIR=$folder ended with status $status, not 1603"
        [[ -z $(find "$cwd" "$drive_c" -maxdepth 3 -name licenses) ]] ||
            fail "INSTALLDIR=$folder installed files: $(find "$cwd" "$drive_c" -maxdepth 3 -name licenses)"
        [[ $(snapshot) == "$before" && $(entries) -eq 0 ]] || fail "INSTALLDIR=$folder left an installation"
    done
    msiinfo export "${msi[$bits]}" LaunchCondition | grep -F "not into [INSTALLDIR]. Nothing was installed." >/dev/null ||
        fail "the refusal's message does not name the folder: $(msiinfo export "${msi[$bits]}" LaunchCondition)"
}

# Both architectures installed, then the 32-bit one removed: the 64-bit one whole.
side_by_side() {
    use_architecture 32
    install_package "${msi[32]}"
    use_architecture 64
    install_package "${msi[64]}"
    [[ $(entries) -eq 2 ]] || fail "$(entries) uninstall entries with both panels installed"
    use_architecture 32
    msiexec_quietly /x "$(product_code "${msi[32]}")"
    [[ $status -eq 0 ]] || fail "the uninstall of the 32-bit panel ended with status $status"
    removed_whole "$default_folder"
    use_architecture 64
    installed_whole "${msi[$bits]}" "$default_folder"
}

# The NSIS installer's installation of this architecture, then the package: refused, naming it;
# and the other way round.
nsis_then_msi() {
    local dir before
    wine "${installer[$bits]}" /S || fail "the NSIS installer ended with status $?"
    dir=$(unix_path "$default_folder")
    before=$(tree_state "$dir")
    msiexec_quietly /i "Z:${msi[$bits]//\//\\}"
    [[ $status -ne 0 ]] || fail "the package over the NSIS installation ended with status 0"
    msiexec_log | grep -xF "Property(S): NSIS_VERSION = $version" >/dev/null &&
        msiexec_log | grep -xF "Property(S): NSIS_FOLDER = $default_folder" >/dev/null ||
        fail "the refused package did not find the NSIS installation: $(msiexec_log | grep -m3 NSIS_)"
    msiinfo export "${msi[$bits]}" LaunchCondition | grep -F "NOT NSIS_VERSION	$name [NSIS_VERSION] is installed in [NSIS_FOLDER] by its Setup program" >/dev/null ||
        fail "the refusal's message does not name the NSIS installation: $(msiinfo export "${msi[$bits]}" LaunchCondition)"
    [[ $(tree_state "$dir") == "$before" ]] || fail "the refused package changed $default_folder"
    [[ $(entries) -eq 1 ]] || fail "$(entries) entries after the refused package"
}
# The package installed in C:\Panel, so that the NSIS installer's default folder is free and its
# folder rule has nothing to refuse: the installer refuses for the package's installation alone.
msi_then_nsis() {
    local folder='C:\Panel' dir before status=0
    install_package "${msi[$bits]}" INSTALLDIR="$folder"
    dir=$(unix_path "$folder")
    before=$(tree_state "$dir")
    wine "${installer[$bits]}" /S >"$work/nsis.log" 2>&1 || status=$?
    [[ $status -eq 2 ]] || fail "the NSIS installer over the package's installation ended with status $status, not 2"
    [[ ! -e $(unix_path "$default_folder") ]] || fail "the refused NSIS installer wrote into $default_folder"
    [[ $(tree_state "$dir") == "$before" ]] || fail "the refused NSIS installer changed $folder"
    [[ $(entries) -eq 1 && $(value DisplayVersion) == "$version" ]] || fail "the refused NSIS installer changed the entries"
    installed_whole "${msi[$bits]}" "$folder"
}

# CASE | ARCHITECTURES | WHAT IT SHOWS
cases=(
    "install|64 32|msiexec /i /qn: status 0, the files, licence, links and entry ($version, the Kestravo Example developers); the simulated sequence; NmcInit at the operator's nmclib.dll"
    "upgrade_downgrade|64 32|$newer over $version: one entry, the operator's nmclib.dll kept; $version over $newer: refused, non-zero, both versions named, nothing changed"
    "uninstall|64 32|msiexec /x {ProductCode} /qn: the operator's nmclib.dll and the site's file stay, nothing of the package does"
    "installdir|64 32|INSTALLDIR= a new folder, removed with the panel; a folder with the site's files, which stay as they were"
    "installdir_refused|64 32|INSTALLDIR= a relative folder, one relative to a drive, a drive's root: refused with 1603, nothing installed"
    "side_by_side|64+32|both panels installed, then the 32-bit one removed: the 64-bit panel whole"
    "nsis_then_msi|64 32|the package while the NSIS installation is there: refused, non-zero, naming it, nothing changed"
    "msi_then_nsis|64 32|the NSIS installer while the package's installation is there (in C:\\Panel): refused, status 2, nothing changed"
)
for row in "${cases[@]}"; do
    IFS='|' read -r case architectures what <<<"$row"
    for architecture in $architectures; do
        [[ $only == "  " || $only == *" $case "* || $only == *" $case/${architecture%%+*} "* ]] || continue
        started=$SECONDS
        fresh_prefix
        use_architecture "${architecture%%+*}"
        "$case"
        echo "msi ($architecture-bit) $case: $what ($((SECONDS - started)) s)"
    done
done
