#!/usr/bin/env bash
# The report of a controller library that cannot be found, on a small screen with a window
# manager: the whole box, its frame included, lies on the screen, and Return (its OK button) ends
# the program with a failure status. With "long-folder", LD_LIBRARY_PATH also names a folder of
# 200 letters, which the report names; with "damaged-library", its folder holds the first 700
# bytes of the simulated controller as libnmclib.so, which the loader would map beyond the end of
# the file: the report opens, and the program ends by its OK with status 1, not by a bus error. Saves a screenshot of the screen
# as OUTPUT_DIR/report_box_WxH_DPI[_VARIANT].png.
#
#   report_box_e2e.sh PROGRAM OUTPUT_DIR WIDTHxHEIGHT FONT_DPI [long-folder|damaged-library]
set -euo pipefail

program=$(realpath "$1")
out_dir=$(realpath -m "$2")
x11_screen=$3
font_dpi=$4
variant=${5:-}
mkdir -p "$out_dir"

source "$(dirname "$0")/x11_session.sh"

# Nothing on the loader's search path that holds a controller library.
empty=$work/empty
mkdir -p "$empty"
search_path=$empty
if [[ $variant == long-folder ]]; then
    search_path+=":$work/$(printf 'k%.0s' $(seq 200))"
elif [[ $variant == damaged-library ]]; then
    head -c 700 "$(dirname "$program")/../lib/kestravo-example/libnmclib.so" >"$empty/libnmclib.so"
fi
start_panel LD_LIBRARY_PATH="$search_path" QT_FONT_DPI="$font_dpi" "$program"
click_control Com1
click_control Brush
click_control Init
wait_for "the report" has_window KestravoExample
box=$(visible_window KestravoExample)
# The window manager has framed the box, and the screen shows it painted.
framed() { xprop -id "$1" -notype _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; }
wait_for "the window manager's frame around the report" framed "$box"
shot=$out_dir/report_box_${x11_screen}_${font_dpi}${variant:+_$variant}.png
settled_picture root "$shot"

# The box's client area and the window manager's frame around it: left, right, top, bottom.
read -r x y w h < <(client_area "$box")
read -r left right top bottom < <(xprop -id "$box" -notype _NET_FRAME_EXTENTS |
    awk -F' = ' '{gsub(/,/, ""); print $2}')
screen_w=${x11_screen%x*} screen_h=${x11_screen#*x}
echo "e2e: the report box at ${x11_screen}, ${font_dpi} dpi: ${w}x${h} at ${x},${y}, frame $left $right $top $bottom"
((x - left >= 0 && y - top >= 0)) || fail "the report box's frame starts off the screen"
((x + w + right <= screen_w)) || fail "the report box reaches past the screen's right edge"
((y + h + bottom <= screen_h)) || fail "the report box, its OK button at the bottom, reaches below the screen"

answer_message enter
wait_for_panel_exit
[[ $status -eq 1 ]] || fail "the report ended the program with status $status, not 1"
echo "e2e: the report box fits a ${x11_screen} screen at ${font_dpi} dpi${variant:+ ($variant)}, and OK ends the program; $shot"
