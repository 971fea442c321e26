#!/usr/bin/env bash
# Signs one Windows file (a program, a DLL, an installer, a Windows Installer package) in place
# with Authenticode, for scripts/package-windows.sh, which runs it through CPack at each point
# where a file is final: the programs and DLLs in the staged tree, the uninstaller's launcher
# Uninstall.exe and the NSIS uninstaller (uninstall.dat) inside the installer, the installer, the
# MSI. NAME is the file's name among the signatures of a release (bin/kestravo-example.exe,
# Uninstall.exe, uninstall.dat, kestravo-example-1.0-win64.exe, ...).
#
#   sign-windows.sh NAME FILE
#
# With KESTRAVO_SIGN_PKCS12 (the certificate and key, a PKCS#12 file) and
# KESTRAVO_SIGN_PASSWORD_FILE (a file that holds its password), it signs with SHA-256, the
# project's name and KESTRAVO_SIGN_URL, and the signing time SOURCE_DATE_EPOCH, or a time stamp of
# KESTRAVO_TIMESTAMP_URL when that is set; then it writes the signature, as osslsigncode
# extract-signature gives it, to KESTRAVO_SIGNATURES_OUT/NAME.sig.
# With KESTRAVO_ATTACH_SIGNATURES instead (a folder of such signatures), it attaches
# KESTRAVO_ATTACH_SIGNATURES/NAME.sig to the file, as a rebuild does that checks a signed release,
# and verifies the result against the certificates of KESTRAVO_SIGNATURES_CAFILE (by default the
# system's, /etc/ssl/certs/ca-certificates.crt).
set -euo pipefail

(($# == 2)) || { echo "usage: $0 NAME FILE" >&2; exit 2; }
name=$1 file=$2
signed=$file.signed
trap 'rm -f "$signed"' EXIT

if [[ -n ${KESTRAVO_SIGN_PKCS12:-} ]]; then
    : "${KESTRAVO_SIGN_PASSWORD_FILE:?the password of $KESTRAVO_SIGN_PKCS12 is in no file}"
    : "${KESTRAVO_SIGN_URL:?no URL of the project for the signature}"
    : "${KESTRAVO_SIGNATURES_OUT:?no folder for the signatures}"
    : "${SOURCE_DATE_EPOCH:?no SOURCE_DATE_EPOCH for the signing time}"
    when=(-time "$SOURCE_DATE_EPOCH")
    [[ -z ${KESTRAVO_TIMESTAMP_URL:-} ]] || when=(-ts "$KESTRAVO_TIMESTAMP_URL")
    osslsigncode sign -pkcs12 "$KESTRAVO_SIGN_PKCS12" -readpass "$KESTRAVO_SIGN_PASSWORD_FILE" \
        -h sha256 -n "Kestravo Example" -i "$KESTRAVO_SIGN_URL" "${when[@]}" \
        -in "$file" -out "$signed" >&2
    mv "$signed" "$file"
    mkdir -p "$(dirname "$KESTRAVO_SIGNATURES_OUT/$name")"
    rm -f "$KESTRAVO_SIGNATURES_OUT/$name.sig"
    osslsigncode extract-signature -in "$file" -out "$KESTRAVO_SIGNATURES_OUT/$name.sig" >&2
elif [[ -n ${KESTRAVO_ATTACH_SIGNATURES:-} ]]; then
    signature=$KESTRAVO_ATTACH_SIGNATURES/$name.sig
    [[ -f $signature ]] || { echo "No signature $signature for $file" >&2; exit 1; }
    osslsigncode attach-signature -sigin "$signature" \
        -CAfile "${KESTRAVO_SIGNATURES_CAFILE:-/etc/ssl/certs/ca-certificates.crt}" \
        -in "$file" -out "$signed" >&2
    mv "$signed" "$file"
else
    echo "$0: neither a key to sign with nor signatures to attach" >&2
    exit 2
fi
