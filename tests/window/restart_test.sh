#!/bin/sh
# The real program across restarts, in the X session of xsession.sh: the first start is centred and
# saved; a window moved and resized by the window manager comes back exactly, start after start; a saved
# "fullScreen" true returns to full screen; an unparsable settings file gives a centred window.
#   tests/window/xsession.sh tests/window/restart_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

geometry_is() { [ "$(window_geometry)" = "$1" ]; }
saved_is() { [ "$(saved_value "$work" HalvikCRMMain)" = "$1" ]; }
settings_file="$work/config/halvik-crm/settings.ini"

# First start: a centred 1320x880 content area on the 1600x1000 screen, saved as such.
start_shell "$program" "$work"
wait_for 30 saved_is "140 60 1320 880" || fail "first start saved '$(saved_value "$work" HalvikCRMMain)'"
set -- $(window_geometry)
outer_x=$1 outer_y=$2 outer_w=$3 outer_h=$4
# What the decorations add around the content, as the X server sees the window.
left=$((140 - outer_x)) top=$((60 - outer_y)) extra_w=$((outer_w - 1320)) extra_h=$((outer_h - 880))
echo "first start: content 140 60 1320 880, X window $outer_x $outer_y $outer_w $outer_h"

# Moved and resized through the window manager, as a user would.
id=$(shell_window)
xdotool windowmove "$id" 200 110 windowsize "$id" 1000 700
moved="200 110 1000 700"
moved_content="$((200 + left)) $((110 + top)) $((1000 - extra_w)) $((700 - extra_h))"
wait_for 10 geometry_is "$moved" || fail "window at '$(window_geometry)' after the move"
wait_for 10 saved_is "$moved_content" || fail "saved '$(saved_value "$work" HalvikCRMMain)' after the move"
stop_shell_checked "first start"

# Each start restores what the one before left; drift of any start shows in the next.
for run in 1 2 3 4 5; do
    start_shell "$program" "$work"
    wait_for 30 geometry_is "$moved" || fail "restart $run: window at '$(window_geometry)', expected '$moved'"
    saved_is "$moved_content" || fail "restart $run: saved '$(saved_value "$work" HalvikCRMMain)'"
    stop_shell_checked "restart $run"
done
echo "after 5 restarts: content $moved_content, X window $moved"

# Left in full screen with a frame as tall as the work area: full screen again after start.
printf '[defaults]\nfullScreen=true\nHalvikCRMMain=0 0 1600 1000\n' >"$settings_file"
start_shell "$program" "$work"
full_screen() { xprop -id "$(shell_window)" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN; }
wait_for 30 full_screen || fail "not in full screen: $(xprop -id "$(shell_window)" _NET_WM_STATE 2>&1)"
wait_for 10 geometry_is "0 0 1600 1000" || fail "full screen window at '$(window_geometry)'"
# Leaving full screen returns to a normal window, not to the screen-sized frame saved from full screen.
wmctrl -i -r "$(shell_window)" -b remove,fullscreen
wait_for 10 geometry_is "$outer_x $outer_y $outer_w $outer_h" || fail "left full screen at '$(window_geometry)'"
stop_shell_checked "fullScreen=true"
echo "fullScreen=true: full screen at 0 0 1600 1000, then back to a centred 1320x880 window"

# An unparsable file: no saved frame, not full screen; replaced by a proper one once the frame is saved.
printf 'fullScreen=true\nHalvikCRMMain=0 0 1600 1000\n' >"$settings_file"
start_shell "$program" "$work"
wait_for 30 geometry_is "$outer_x $outer_y $outer_w $outer_h" || fail "unparsable file: window at '$(window_geometry)'"
wait_for 10 saved_is "140 60 1320 880" || fail "unparsable file: saved '$(cat "$settings_file")'"
full_screen && fail "unparsable file: full screen"
stop_shell_checked "unparsable file"
echo "unparsable file: centred, then rewritten"
