#!/usr/bin/env bash
# Checks the signing of the Windows artefacts, for the 64-bit build (the signing does not depend on
# the architecture), with a throwaway certificate that it makes with openssl:
#
#   1. the given artefacts of an unsigned packaging carry no signature anywhere: the installers,
#      the MSIs, and every program and DLL inside them and inside the zips;
#   2. a signed packaging in a fresh clone of this commit (with the working tree's changes): every file that it signs verifies
#      against the certificate (the programs and the project's DLL in the zip, the installer and
#      the MSI; the installer's programs, its Uninstall.exe and its uninstaller, uninstall.dat;
#      the MSI's programs), the Qt and
#      runtime DLLs stay unsigned;
#      and the signed MSI's package code is not the unsigned one's;
#   3. that packaging again gives the same bytes;
#   4. scripts/verify-signed-release.sh, run in another fresh clone with the release's
#      signatures, rebuilds the signed files exactly.
#
#   check_windows_signing.sh UNSIGNED_ARTEFACT...
#
# The artefacts are the files that scripts/package-windows.sh printed (zips, installers, MSIs).
set -euo pipefail

(($# >= 1)) || { echo "usage: $0 UNSIGNED_ARTEFACT..." >&2; exit 2; }
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestravo-signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "signing: FAIL: $*" >&2; exit 1; }

# The signature of a file: "none", "verified" (against the throwaway certificate) or what
# osslsigncode says.
signature() {
    local text
    text=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1) && { echo verified; return; }
    grep -q -E 'No signature found|MSI file has no signature' <<<"$text" && { echo none; return; }
    tail -n 3 <<<"$text" | tr '\n' ' '
}
# Unpacks an artefact into a folder: a zip, an installer (7-Zip, which also gives the
# uninstaller), an MSI (msiextract).
unpack() {
    mkdir -p "$2"
    case $1 in
        *.zip) (cd "$2" && cmake -E tar xf "$1") ;;
        *.exe) 7z x -y -o"$2" "$1" >/dev/null ;;
        *.msi) (cd "$2" && msiextract "$1" >/dev/null) ;;
    esac
}
# The project's own programs and DLLs, which the signed packaging signs, among the files of a
# folder; and all Windows programs and DLLs in it, with the NSIS uninstaller, which the installer
# writes as uninstall.dat (Uninstall.exe is the launcher that runs it).
own_file() { [[ $1 == */kestravo-example.exe || $1 == */kestravo-example-simulated.exe || $1 == */simulator/nmclib.dll || $1 == */Uninstall.exe || $1 == */uninstall.dat ]]; }
pe_files() { find "$1" -type f \( -iname '*.exe' -o -iname '*.dll' -o -name uninstall.dat \) | LC_ALL=C sort; }

# The throwaway certificate and key, and its password.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
    -subj "/CN=Kestravo Example throwaway signer" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
echo "a throwaway password" >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" \
    -passout "file:$work/password"

# --- 1. Unsigned ---------------------------------------------------------------------------------

checked=0
for artefact in "$@"; do
    artefact=$(realpath "$artefact")
    name=$(basename "$artefact")
    if [[ $name != *.zip ]]; then
        [[ $(signature "$artefact") == none ]] || fail "the unsigned $name has a signature: $(signature "$artefact")"
        checked=$((checked + 1))
    fi
    unpack "$artefact" "$work/unsigned/$name"
    while IFS= read -r file; do
        [[ $(signature "$file") == none ]] || fail "$name's ${file#"$work/unsigned/$name/"} has a signature"
        checked=$((checked + 1))
    done < <(pe_files "$work/unsigned/$name")
done
((checked > 0)) || fail "no Windows file among the given artefacts"
echo "signing: the unsigned artefacts carry no signature ($checked files: the installers, the MSIs, their programs and DLLs)"

# --- 2. Signed, in a fresh clone -------------------------------------------------------------------


# A fresh clone of this commit, with the working tree's uncommitted changes and new files.
clone() {
    git clone --quiet --no-hardlinks "$repo" "$1"
    git -C "$1" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
    git -C "$repo" diff --binary HEAD | git -C "$1" apply --allow-empty
    git -C "$repo" ls-files -z --others --exclude-standard |
        (cd "$repo" && tar --null --files-from=- -cf -) | tar -C "$1" -xf -
}
signed_packaging() {
    # From another folder, with the key's and the password's files named relative to it.
    (cd "$work" && a/scripts/package-windows.sh --sign-pkcs12 signer.p12 \
        --sign-password-file password --sign-url https://kestravo.example.invalid x86_64) \
        >"$work/signed.txt" 2>"$work/signed.log" || { tail -n 30 "$work/signed.log" >&2; fail "the signed packaging failed"; }
}
clone "$work/a"
started=$SECONDS
signed_packaging
echo "signing: signed packaging in a fresh clone in $((SECONDS - started)) s"
# (The packaging prints NAME=PATH lines.)
mapfile -t signed < <(sed 's/^[^=]*=//' "$work/signed.txt")
release=$work/release
mkdir -p "$release/signatures"
cp "${signed[@]}" "$release/"
cp -a "$work/a/build-package-win64/signatures" "$release/signatures/win64"

for artefact in "${signed[@]}"; do
    name=$(basename "$artefact")
    if [[ $name != *.zip ]]; then
        [[ $(signature "$artefact") == verified ]] || fail "the signed $name does not verify: $(signature "$artefact")"
    fi
    unpack "$artefact" "$work/signed/$name"
    own=0
    while IFS= read -r file; do
        inner=${file#"$work/signed/$name/"}
        if own_file "/$inner"; then
            [[ $(signature "$file") == verified ]] || fail "$name's $inner does not verify: $(signature "$file")"
            own=$((own + 1))
        else
            [[ $(signature "$file") == none ]] || fail "$name's $inner, shipped as built, has a signature"
        fi
    done < <(pe_files "$work/signed/$name")
    case $name in
        *.exe) expected=5 ;;
        *) expected=3 ;;
    esac
    ((own == expected)) || fail "$name holds $own signed programs and DLLs of the project's, not $expected"
done
echo "signing: the installer, the MSI, and the project's programs and DLLs in them and in the zip verify against the certificate; Qt's and the runtime's DLLs are as built"

# The signed MSI holds other programs than the unsigned one of the same version and date: Windows
# Installer must not take one for the other, so their package codes differ.
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
for artefact in "${signed[@]}"; do
    [[ $artefact == *.msi ]] || continue
    for unsigned in "$@"; do
        [[ $(basename "$unsigned") == "$(basename "$artefact")" ]] || continue
        code=$(package_code "$artefact")
        [[ -n $code ]] || fail "$(basename "$artefact") has no package code"
        [[ $code != "$(package_code "$unsigned")" ]] ||
            fail "the signed and the unsigned $(basename "$artefact") share the package code $code"
        echo "signing: the signed $(basename "$artefact") has a package code of its own ($code)"
    done
done

# --- 3. The same bytes again ----------------------------------------------------------------------

signed_packaging
for artefact in "${signed[@]}"; do
    cmp -s "$artefact" "$release/$(basename "$artefact")" || fail "$(basename "$artefact") differs when signed again"
done
diff -r "$work/a/build-package-win64/signatures" "$release/signatures/win64" >/dev/null ||
    fail "the signatures differ when signed again"
echo "signing: a second signed packaging gives the same bytes"

# --- 4. The signatures attached to a rebuild in another clone --------------------------------------

clone "$work/b"
started=$SECONDS
(cd "$work/b" && scripts/verify-signed-release.sh "$release" "$work/cert.pem") >"$work/verify.txt" 2>"$work/verify.log" ||
    { cat "$work/verify.txt" >&2; tail -n 30 "$work/verify.log" >&2; fail "verify-signed-release.sh failed"; }
for artefact in "${signed[@]}"; do
    grep -qxF "$(basename "$artefact"): the same, byte for byte" "$work/verify.txt" ||
        fail "verify-signed-release.sh did not find $(basename "$artefact") the same: $(cat "$work/verify.txt")"
done
echo "signing: the release's signatures attached to a rebuild in another clone give the signed files exactly ($((SECONDS - started)) s)"
