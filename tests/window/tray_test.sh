#!/bin/sh
# The tray item and the notification after a close, in the real program with the interface in English,
# with a stand-in tray (tray_watcher.py) and notification service (notification_service.py) of the test's
# own on the session bus.
# (a) With a tray: the item registers from the start, with the program's name, its icon (found in the icon
#     folder the item names) and a menu of Show CRM Window and Quit Halvik CRM. The first close of the
#     window (the window manager's close) sends one notification that the CRM keeps running, naming the
#     item; a later close (Ctrl+W) sends none. A middle click on the item and the menu's Show CRM Window
#     each bring the hidden window back. The menu's Quit asks as Ctrl+Q does: the page's leave question
#     (unsaved text in its field), then the question about the running backend; Return to both ends the
#     program with 0.
# (b) With no tray: the program says nothing at all, makes no stand-in icon of the library's (an XEmbed
#     tray icon window, which the library makes 0.1 s after it finds no tray), and the notification says
#     to start the program again.
#   tests/window/xsession.sh tests/window/tray_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool wmctrl xprop
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null ||
    { echo "FAIL: /usr/bin/python3 cannot import gi (Debian package python3-gi; scripts/setup.sh installs it)" >&2; exit 1; }
new_test_folder
service=
watcher=
trap '[ -n "$service" ] && kill "$service" 2>/dev/null; [ -n "$watcher" ] && kill "$watcher" 2>/dev/null; remove_test_folder' EXIT
program=$(install_shell "$1" "$tmp/install")
icons=$tmp/install/share/icons
mkdir -p "$icons/hicolor/scalable/apps"
cp "$here/../../packaging/com.halvik.CRM.svg" "$icons/hicolor/scalable/apps/"
notes=$tmp/notifications.log
tray=$tmp/tray.log
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"

/usr/bin/python3 "$here/notification_service.py" "$notes" >"$tmp/service.out" 2>&1 &
service=$!
/usr/bin/python3 "$here/tray_watcher.py" serve "$tray" >"$tmp/tray.out" 2>&1 &
watcher=$!
wait_for 20 grep -qx ready "$tmp/service.out" || { echo "FAIL: no notification service: $(cat "$tmp/service.out")" >&2; exit 1; }
wait_for 20 grep -qx ready "$tmp/tray.out" || { echo "FAIL: no tray watcher: $(cat "$tmp/tray.out")" >&2; exit 1; }

# new_case NAME MODE: the program in a fresh folder, English, with the fixture backend in MODE, its page
# loaded. Sets work, data, main.
new_case() {
    work=$tmp/$1
    data=$work/data
    mkdir -p "$data"
    echo en >"$data/ui_language"
    HALVIK_BACKEND_MODE=$2 start_shell "$program" "$work"
    wait_for 60 grep -qs '^GET /loaded ' "$data/requests.log" || fail "$1: the page did not load"
    main=$(shell_window) || fail "$1: no window"
}
tray_call() { /usr/bin/python3 "$here/tray_watcher.py" call "$tray" "$@" || fail "tray call $* failed"; }
no_window() { ! shell_window >/dev/null; }
# dialog_other_than ID: a visible window of the program other than ID (the hidden main window shows none).
dialog_other_than() { visible_windows "$SHELL_PID" | grep -vx "$1" | head -n 1 | grep .; }
# xembed_windows: the program's X windows that are XEmbed clients (an old-style tray icon is one).
xembed_windows() {
    for id in $(xdotool search --pid "$SHELL_PID" 2>/dev/null); do
        xprop -id "$id" _XEMBED_INFO 2>/dev/null | grep -q ' = ' && echo "$id"
    done
    return 0
}
notified() { [ "$(grep -c '"summary": "Halvik CRM keeps running"' "$notes" 2>/dev/null)" -eq "$1" ]; }

# (a) With a tray.
new_case tray unsaved
press x || fail "tray: no window to type in"
wait_for 20 grep -qs '^GET /value?v=x ' "$data/requests.log" || fail "tray: the typed text did not reach the page"
wait_for 30 grep -qs '"service"' "$tray" || fail "tray: the item did not register: $(cat "$tray" 2>/dev/null)"
/usr/bin/python3 - "$tray" "$icons" <<'PY' || fail "tray: the item is not as a tray should show it"
import json, os, sys
item = [json.loads(line) for line in open(sys.argv[1]) if '"service"' in line][-1]
p = item["properties"]
expected = {"Id": "com.halvik.CRM", "Title": "Halvik CRM", "IconName": "com.halvik.CRM", "Status": "Active",
            "IconThemePath": sys.argv[2]}
wrong = {k: p.get(k) for k, v in expected.items() if p.get(k) != v}
icon = os.path.join(p.get("IconThemePath", ""), "hicolor/scalable/apps", p.get("IconName", "") + ".svg")
if wrong or not os.path.isfile(icon) or item["menu"] != ["Show CRM Window", "Quit Halvik CRM"]:
    sys.exit("item: %s, menu %s, icon %s found: %s" % (wrong, item["menu"], icon, os.path.isfile(icon)))
print("tray: item registered:", {k: p[k] for k in expected}, "menu", item["menu"])
PY

wmctrl -i -c "$main" || fail "tray: the window manager could not close the window"
wait_for 10 no_window || fail "tray: the window stayed after its close"
wait_for 20 notified 1 || fail "tray: no notification after the first close: $(cat "$notes" 2>/dev/null)"
grep -F 'Show CRM Window from the Halvik CRM icon' "$notes" >/dev/null || fail "tray: the notification does not name the item: $(cat "$notes")"
echo "tray: first close: $(cat "$notes")"

tray_call secondary
wait_for 10 shell_window >/dev/null || fail "tray: a middle click on the item did not bring the window back"
press ctrl+w
wait_for 10 no_window || fail "tray: Ctrl+W did not hide the window"
tray_call click "Show CRM Window"
wait_for 10 shell_window >/dev/null || fail "tray: Show CRM Window did not bring the window back"
echo "tray: a middle click and Show CRM Window each brought the hidden window back"

press ctrl+w
wait_for 10 no_window || fail "tray: Ctrl+W did not hide the window"
sleep 1
notified 1 || fail "tray: a second close sent another notification: $(cat "$notes")"

tray_call click "Quit Halvik CRM"
wait_for 20 dialog_other_than "$main" >/dev/null || fail "tray: Quit asked nothing though the page has unsaved text"
leave=$(dialog_other_than "$main")
xdotool windowactivate --sync "$leave" key Return
question_shown() { found=$(dialog_other_than "$main") && [ "$found" != "$leave" ]; }
wait_for 20 question_shown || fail "tray: after leaving the page, no question about the running backend"
kill -0 "$SHELL_PID" 2>/dev/null || fail "tray: the program ended before the backend question"
xdotool windowactivate --sync "$(dialog_other_than "$main")" key Return
expect_exit_zero 30 "tray: Quit from the item"
echo "tray: Quit asked the page, then about the backend, and ended with 0"

# (b) No tray on the bus.
kill "$watcher"
wait "$watcher"
watcher=
new_case no-tray ready
sleep 2  # the library's own stand-in would have come after 0.1 s
wmctrl -i -c "$main" || fail "no tray: the window manager could not close the window"
wait_for 10 no_window || fail "no tray: the window stayed after its close"
wait_for 20 notified 2 || fail "no tray: no notification after the close: $(cat "$notes")"
tail -n 1 "$notes" | grep -F 'start Halvik CRM again' >/dev/null || fail "no tray: the notification does not say how: $(tail -n 1 "$notes")"
[ -s "$work/shell.log" ] && fail "no tray: the program wrote output"
[ -z "$(xembed_windows)" ] || fail "no tray: the program made an old-style tray icon: $(xembed_windows)"
echo "no tray: no output at all; notification: $(tail -n 1 "$notes")"
stop_shell_checked "no tray"
