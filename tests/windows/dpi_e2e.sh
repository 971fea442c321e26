#!/usr/bin/env bash
# The installed Windows panel under Wine at 144 and at 96 dots per inch (Wine's LogPixels, in that
# order, so that the prefix is left at 96): screenshots after a whole sequence against the
# simulated controller, for a person to look at (every caption whole, nothing overlapping), and a
# check that the window follows the setting: at 144 dpi its client area is half as large again.
#
#   dpi_e2e.sh PREFIX OUTPUT_DIR
set -euo pipefail

prefix=$(realpath "$1")
out_dir=$(realpath -m "$2")
mkdir -p "$out_dir"

source "$(dirname "$0")/wine_session.sh"
source "$(dirname "$0")/../package/wine_panel.sh"

position_shown() {
    looks_changed "PositionLbl -1" && return 0
    click_control ReadPosition
    return 1
}

declare -A width height
for dpi in 144 96; do
    case="$dpi dpi"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
        fail "$case: could not set LogPixels"
    start_windows_panel "$prefix/bin/kestravo-example-simulated.exe"
    click_control Com1
    click_control SsDrive
    press_and_see Init "SetMotorGainsBtn -1"
    press_and_see Gains "EnableServoBtn -1"
    type_into Adv 5
    type_into Ph 3
    press_and_see Enable "Move2000Btn -1"
    click_control Move2000
    # A click that comes while the move's step still runs is dropped: Read Position is clicked
    # until the readout shows a position.
    control_pixels "PositionLbl -1" "$work/before.rgb"
    wait_for "$case: the readout to show a position" position_shown
    panel_picture "$out_dir/panel-$dpi-dpi.png"
    read -r _ _ width[$dpi] height[$dpi] < <(client_area "$panel")
    click_control Exit
    wait_for_panel_exit_without_box "$case: a message box appeared"
    expect_status 0
    echo "windows e2e: at $dpi dpi the client area is ${width[$dpi]} x ${height[$dpi]}; screenshot $out_dir/panel-$dpi-dpi.png"
done

for size in width height; do
    declare -n at=$size
    awk -v big="${at[144]}" -v small="${at[96]}" 'BEGIN { r = big / small; exit !(r > 1.45 && r < 1.55) }' ||
        fail "the client area's $size is ${at[144]} at 144 dpi and ${at[96]} at 96 dpi, not half as large again"
done
echo "windows e2e: the window follows Wine's dpi setting"
