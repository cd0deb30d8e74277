#!/bin/sh
# The real program on a screen smaller than its default window (a 1366x768 laptop, or a screen scaled 2x
# with GDK_SCALE=2), in the X session of xsession.sh: at the first start, the second, and with saved
# frames larger than the screen or with the top strip above it, the window's content lies within the
# screen and its top strip (buttons and menus) on it. Where the window lies is read from the X server,
# and the frame the program saved must be that same place.
#   HALVIK_SCREEN=1366x768 tests/window/xsession.sh tests/window/screen_fit_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools xdotool xwininfo
program=$1
new_test_folder
work=$tmp/run
scale=${GDK_SCALE:-1}
settings_file="$work/config/halvik-crm/settings.ini"
screen_w=$(xwininfo -root | awk '/^ *Width:/ {print $2}')
screen_h=$(xwininfo -root | awk '/^ *Height:/ {print $2}')
echo "screen ${screen_w}x${screen_h}, scale $scale"

# content_geometry: the window's content in screen pixels, from the X window less its invisible resize
# margin (as wide on every side), as "X Y WIDTH HEIGHT"; empty until the program has saved a frame.
content_geometry() {
    set -- $(saved_value "$work" HalvikCRMMain)
    [ $# -eq 4 ] || return 1
    width=$(($3 * scale)) height=$(($4 * scale))
    set -- $(window_geometry)
    [ $# -eq 4 ] || return 1
    echo "$(($1 + ($3 - width) / 2)) $(($2 + ($4 - height) / 2)) $width $height"
}
# placed_as_saved: the window's content is where the saved frame says.
placed_as_saved() {
    set -- $(saved_value "$work" HalvikCRMMain)
    [ $# -eq 4 ] || return 1
    [ "$(content_geometry)" = "$(($1 * scale)) $(($2 * scale)) $(($3 * scale)) $(($4 * scale))" ]
}
# check_on_screen LABEL: the window is shown where it saved it, and its content lies within the screen.
check_on_screen() {
    wait_for 30 placed_as_saved ||
        fail "$1: window at '$(window_geometry)', saved '$(saved_value "$work" HalvikCRMMain)'"
    set -- "$1" $(content_geometry)
    [ "$2" -ge 0 ] && [ "$3" -ge 0 ] && [ $(($2 + $4)) -le "$screen_w" ] && [ $(($3 + $5)) -le "$screen_h" ] ||
        fail "$1: content at $2 $3 $4 $5 is not within the ${screen_w}x${screen_h} screen"
    echo "$1: content at $2 $3 $4 $5 (saved $(saved_value "$work" HalvikCRMMain))"
}

start_shell "$program" "$work"
check_on_screen "first start"
first=$(saved_value "$work" HalvikCRMMain)
stop_shell_checked "first start"

start_shell "$program" "$work"
check_on_screen "second start"
[ "$(saved_value "$work" HalvikCRMMain)" = "$first" ] ||
    fail "second start: saved '$(saved_value "$work" HalvikCRMMain)', the first start '$first'"
stop_shell_checked "second start"

# Saved larger than any screen, and saved with its strip above the top.
printf '[defaults]\nHalvikCRMMain=-300 -200 3000 2000\n' >"$settings_file"
start_shell "$program" "$work"
check_on_screen "saved 3000x2000"
stop_shell_checked "saved 3000x2000"

printf '[defaults]\nHalvikCRMMain=40 -30 600 400\n' >"$settings_file"
start_shell "$program" "$work"
check_on_screen "saved with its strip above the top"
set -- $(saved_value "$work" HalvikCRMMain)
[ "$1 $3 $4" = "40 600 400" ] || fail "strip above the top: saved '$*', expected only moved down from 40 -30 600 400"
stop_shell_checked "saved with its strip above the top"
