#!/bin/sh
# Closing the window keeps the program running; starting the program again brings the same window back
# and the second start ends at once.
#   tests/window/xsession.sh tests/window/reopen_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start_shell "$program" "$work"
wait_for 60 shell_window >/dev/null || fail "no window"
first=$(shell_window) || fail "the window went before its id was read"
no_window() { ! shell_window >/dev/null; }

# Closed through the window manager (its Alt+F4), as a user would. Its Alt+F4 closes the active window,
# so the key is typed once the window manager reports this one active.
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ]; }
xdotool windowactivate "$first" || fail "xdotool could not ask for window $first to be activated"
wait_for 10 is_active || fail "the window manager never made the window active"
xdotool key alt+F4
wait_for 10 no_window || fail "window still visible 10 s after Alt+F4"
kill -0 "$SHELL_PID" 2>/dev/null || fail "the program ended when its window was closed"

# Started again with the same settings: the running one shows its window, the new one ends with 0.
CRM_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/xdg-data" \
    XDG_CACHE_HOME="$work/xdg-cache" XDG_STATE_HOME="$work/xdg-state" timeout 20 "$program" >>"$work/shell.log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "second start exited with $status"
wait_for 10 shell_window >/dev/null || fail "window not shown again"
[ "$(shell_window)" = "$first" ] || fail "a different window came back"
stop_shell_checked "first start"
echo "closed window came back on the second start"
