#!/bin/sh
# with_system_folder_library.sh LIBRARY FOLDER COMMAND...
# Runs COMMAND with LIBRARY copied into FOLDER as nmclib.dll, and removes the copy afterwards,
# whatever COMMAND's outcome; exits with COMMAND's status.
set -u
library=$1 placed=$2/nmclib.dll
shift 2
cp "$library" "$placed" || exit 1
"$@"
status=$?
rm -f "$placed"
exit "$status"
