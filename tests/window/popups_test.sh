#!/bin/sh
# The real program with a form and its pop-ups (tests/fixtures/backend.sh, mode popups), driven with real
# clicks and keys in the X session of xsession.sh: text typed into the form; a script's pop-up with
# features opens a second window over the first, sized as asked, with window.opener working both ways;
# a foreign link clicked in it goes to the desktop's handler (a recording one of our own) once; its
# choice reaches the form, which keeps its text, and it closes itself. A target=_blank link and
# window.open without features load in place. A loop of pop-ups stops at the bound with one log line;
# Ctrl+W closes the focused pop-up only; the web process ending closes each with one log line; SIGTERM
# with one open ends the program as always.
#   tests/window/xsession.sh tests/window/popups_test.sh PROGRAM
# With HALVIK_SCREENSHOTS set, the pop-up over the CRM window is kept there as popup.png.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import update-desktop-database
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
mkdir -p "$work/config"
CRM_PORT=$(free_port)
export CRM_PORT XDG_DATA_HOME="$tmp/xdg-data"
opened=$tmp/opened-urls
record_handed_urls "$opened" "$work/config"

# click WINDOW N: clicks the Nth big link of the page in WINDOW (see link_boxes in the fixture).
click() { xdotool mousemove --window "$1" $((150 + 250 * $2)) 175 click 1; }
windows() { visible_windows "$SHELL_PID" | wc -l; }
windows_are() { [ "$(windows)" -eq "$1" ]; }
other_window() { visible_windows "$SHELL_PID" | grep -vx "$main" | head -n 1 | grep .; }
title_is() { [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ]; }
seen() { grep -c "^GET $1" "$requests" 2>/dev/null; }
log_lines() { grep -c "^\[app\] $1" "$data/app.log"; }

HALVIK_BACKEND_MODE=popups start_shell "$program" "$work"
wait_for 30 grep -qs '^GET /shown/?' "$requests" || fail "start: the form did not show: $(cat "$requests")"
main=$(shell_window) || fail "start: no window"

# Text typed into the form.
xdotool mousemove --window "$main" 200 315 click 1
xdotool type --delay 50 "Draft 17"
wait_for 15 grep -qs '^GET /typed?v=Draft%2017 ' "$requests" || fail "form: the typed text did not arrive"

# The script's pop-up with features: a window of its own, over the first, with its opener.
click "$main" 0
wait_for 20 other_window >/dev/null || fail "pop-up: no second window: $(tail -n 5 "$requests")"
popup=$(other_window)
wait_for 15 grep -qs '^GET /shown/picker?opener=yes ' "$requests" || fail "pop-up: no window.opener: $(cat "$requests")"
wait_for 15 title_is "$popup" "Picker for Draft 17" ||
    fail "pop-up: the opener did not reach into it: title '$(xdotool getwindowname "$popup")'"
eval "$(xdotool getwindowgeometry --shell "$popup")"
[ "$WIDTH" -eq 500 ] && [ "$HEIGHT" -eq 400 ] || fail "pop-up: ${WIDTH}x$HEIGHT, not the 500x400 asked for"
[ "$(seen /shown/?)" -eq 1 ] || fail "pop-up: the form's page was loaded again"
if [ -n "${HALVIK_SCREENSHOTS:-}" ]; then
    sleep 1
    import -window root "$HALVIK_SCREENSHOTS/popup.png"
fi
echo "pop-up: a window of its own, 500x400 as asked, its opener reaching into it and back"

# A foreign link in the pop-up: to the desktop once; the pop-up stays.
click "$popup" 1
wait_for 20 grep -qsxF https://example.invalid/from-popup "$opened" || fail "foreign: nothing handed out"
sleep 1
[ "$(wc -l <"$opened")" -eq 1 ] || fail "foreign: handed out $(cat "$opened")"
windows_are 2 || fail "foreign: $(windows) windows"
echo "foreign: the pop-up's foreign link handed to the desktop once; the pop-up stayed"

# The pop-up's choice reaches the form, which kept its text; the pop-up closes itself.
click "$popup" 0
wait_for 15 grep -qs '^GET /got?v=Ann-42&name=Draft%2017 ' "$requests" ||
    fail "choice: the form did not get it: $(tail -n 5 "$requests")"
wait_for 15 windows_are 1 || fail "choice: the pop-up did not close ($(windows) windows)"
[ "$(seen /shown/?)" -eq 1 ] || fail "choice: the form's page was loaded again"
echo "choice: the form got Ann-42 and kept 'Draft 17'; the pop-up closed itself"

# A target=_blank link, then window.open without features: in place.
click "$main" 1
wait_for 20 grep -qs '^GET /shown/blank?' "$requests" || fail "blank: /blank did not show"
wait_for 10 title_is "$main" "Popups blank" || fail "blank: not in the main window"
click "$main" 2
wait_for 20 grep -qs '^GET /shown/plain?' "$requests" || fail "plain: /plain did not show"
wait_for 10 title_is "$main" "Popups plain" || fail "plain: not in the main window"
windows_are 1 || fail "in place: $(windows) windows"
echo "in place: a target=_blank link and window.open without features loaded in the main window"

# A loop of pop-ups: windows up to the bound, twice asked.
click "$main" 3
wait_for 20 windows_are 5 || fail "loop: $(windows) windows"
click "$main" 3
sleep 3
windows_are 5 || fail "loop again: $(windows) windows"
[ "$(log_lines 'pop-up window refused: ')" -eq 1 ] || fail "loop: refusals logged: $(grep refused "$data/app.log")"
echo "loop: four pop-up windows, then refused with one line: $(grep 'window refused' "$data/app.log")"

# Ctrl+W closes the focused pop-up, not the CRM window.
xdotool windowactivate --sync "$(other_window)"
[ "$(xdotool getactivewindow)" != "$main" ] || fail "ctrl+w: the main window has the focus"
xdotool key ctrl+w
wait_for 10 windows_are 4 || fail "ctrl+w: $(windows) windows"
visible_windows "$SHELL_PID" | grep -qx "$main" || fail "ctrl+w: the main window went"
echo "ctrl+w: the focused pop-up closed, the CRM window stayed"

# The web process the pages share ends: each pop-up closes with one line; the form comes back by itself.
shown_before=$(grep -c "^GET /shown/" "$requests")
web=$(web_processes "$SHELL_PID")
[ "$(echo "$web" | wc -w)" -eq 1 ] || fail "web process: expected one WebKitWebProcess, found '$web'"
kill -KILL "$web"
wait_for 20 windows_are 1 || fail "web process: $(windows) windows left"
sleep 1
[ "$(log_lines 'pop-up window closed: the process showing its page ended')" -eq 3 ] ||
    fail "web process: $(grep 'pop-up window closed' "$data/app.log")"
wait_for 20 sh -c '[ "$(grep -c "^GET /shown/" "$1")" -gt "$2" ]' - "$requests" "$shown_before" ||
    fail "web process: the form did not come back by itself"
echo "web process: the three pop-ups closed, one line each; the form came back by itself"

# SIGTERM with a pop-up open: it closes, and the program ends as always.
click "$main" 0
wait_for 20 other_window >/dev/null || fail "sigterm: no pop-up"
stop_shell_checked "with a pop-up open"
