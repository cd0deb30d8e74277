#!/bin/sh
# Notifications and other permission requests in the real program, on the fixture's page (mode
# permissions), with a notification service of the test's own on the session bus
# (notification_service.py). The backend's page is allowed notifications without a question, and its
# notification reaches the service with its title and body; a click on it (the service's "default"
# action) brings the minimised window back to the front and reaches the page. The location request the
# page makes next is denied, with one line in app.log naming it.
#   tests/window/xsession.sh tests/window/notifications_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool
# Debian's own python3, the one python3-gi serves.
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null ||
    { echo "FAIL: /usr/bin/python3 cannot import gi (Debian package python3-gi; scripts/setup.sh installs it)" >&2; exit 1; }
new_test_folder
service=
trap '[ -n "$service" ] && kill "$service" 2>/dev/null; remove_test_folder' EXIT
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
notes=$tmp/notifications.log
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"

seen() { grep -qsF "GET $1 " "$requests"; }
expect() { wait_for 30 seen "$1" || fail "$2: no GET $1: $(tail -n 5 "$requests" 2>/dev/null)"; }

/usr/bin/python3 "$here/notification_service.py" "$notes" >"$tmp/service.out" 2>&1 &
service=$!
wait_for 20 grep -qx ready "$tmp/service.out" || fail "the test's notification service did not start: $(cat "$tmp/service.out")"

port=$(free_port)
CRM_PORT=$port HALVIK_BACKEND_MODE=permissions start_shell "$program" "$work"
wait_for 60 seen "/notification?p=granted" || fail "notification permission: no GET /notification?p=granted (a busy machine starts slowly: 60 s allowed): $(tail -n 5 "$requests" 2>/dev/null)"
wait_for 30 grep -qs '"summary": "Call Ann", "body": "Deal #4 closes today"' "$notes" ||
    fail "the notification did not reach the service: $(cat "$notes" 2>/dev/null)"
echo "notification: allowed without a question, on the desktop as $(cat "$notes")"

expect "/location?code=1" "location request"
line="[app] permission denied: location, asked by http://127.0.0.1:$port/"
[ "$(grep -cxF "$line" "$data/app.log")" -eq 1 ] || fail "no single line '$line' in app.log: $(cat "$data/app.log")"
grep -F 'permission denied: notifications' "$data/app.log" && fail "the backend's notifications were denied"
echo "location: denied, logged as '$line'"

main=$(shell_window) || fail "no window"
xdotool windowminimize --sync "$main" || fail "the window could not be minimised"
wait_for 20 sh -c '! xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1' - "$SHELL_PID" ||
    fail "the window stayed visible after minimising"
kill -USR1 "$service"
expect "/clicked" "click on the notification"
front() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && shell_window >/dev/null; }
wait_for 20 front || fail "the window did not come to the front after the click on the notification"
echo "click on the notification: reached the page, window back in front"
stop_shell_checked "notifications"
