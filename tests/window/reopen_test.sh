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
wait_for 30 shell_window || fail "no window"
first=$(shell_window)
no_window() { ! shell_window >/dev/null; }

# Closed through the window manager (its Alt+F4), as a user would. Activation and key are separate
# steps: `windowactivate --sync` was seen to fail with BadWindow while the window manager had no active
# window yet, and then it never sent the key. If the key still closes nothing, the window manager's own
# close request (what its Alt+F4 sends) is the second try; a program that ignored the close would stay
# visible after both.
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ]; }
close_by_key() {
    xdotool windowactivate "$first" 2>/dev/null
    wait_for 5 is_active || echo "Alt+F4: the window manager did not report the window active"
    xdotool key alt+F4
    wait_for 5 no_window
}
close_by_request() {
    echo "Alt+F4 closed nothing; asking the window manager to close the window"
    wmctrl -i -c "$first"
    wait_for 10 no_window
}
need_tools wmctrl
close_by_key || close_by_request || fail "window still visible after Alt+F4 and the window manager's close"
kill -0 "$SHELL_PID" 2>/dev/null || fail "the program ended when its window was closed"

# Started again with the same settings: the running one shows its window, the new one ends with 0.
CRM_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/xdg-data" \
    XDG_CACHE_HOME="$work/xdg-cache" timeout 20 "$program" >>"$work/shell.log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "second start exited with $status"
wait_for 10 shell_window || fail "window not shown again"
[ "$(shell_window)" = "$first" ] || fail "a different window came back"
stop_shell_checked "first start"
echo "closed window came back on the second start"
