#!/bin/bash
# scripts/run.sh started again while the first one runs, as a user does who closed the window: the second
# reaches the first one's X server and session bus, so the program's own second start brings the hidden
# window back and ends. Ctrl+C to the first stops everything and says what it stopped. No display of ours:
# the first run.sh starts its own Xvfb, as it does on a machine without one.
#   tests/window/run_again_test.sh PROGRAM
set -u
set -m  # jobs in process groups of their own, with SIGINT as a terminal's Ctrl+C sends it
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/shell_session.sh"
need_tools xvfb-run dbus-run-session dbus-send xdotool
program=$1
work=$(mktemp -d)
first=
cleanup() {
    [ -n "$first" ] && kill -KILL -- "-$first" 2>/dev/null
    for pid in $(processes_in "$work/data"); do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in first.out second.out build/session.log; do
        echo "--- $f:" >&2
        cat "$work/$f" >&2 2>/dev/null
    done
    exit 1
}

unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY
mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/xdg-data" XDG_CACHE_HOME="$work/xdg-cache" XDG_STATE_HOME="$work/xdg-state" CRM_DATA_DIR="$work/data" \
    CRM_PORT="$(free_port)" HALVIK_PROGRAM="$program" HALVIK_BUILD_DIR="$work/build"
state="$work/runtime/halvik-crm-run.state"

"$root/scripts/run.sh" >"$work/first.out" 2>&1 &
first=$!
wait_for 30 test -s "$state" || fail "the first run.sh recorded no display and bus"
{ read -r _; read -r SHELL_PID; read -r display; read -r _; read -r xauthority; read -r bus; } <"$state"
[ -n "$display" ] && [ -n "$bus" ] || fail "state without a display or bus: $(cat "$state")"
x() { DISPLAY=$display XAUTHORITY=$xauthority "$@"; }
main_window() { x visible_windows "$SHELL_PID" | head -n 1 | grep .; }
demo_loaded() { grep -q 'GET / ' "$work/data/app.log" 2>/dev/null; }
wait_for 60 main_window >/dev/null || fail "no window on the first run.sh's display"
wait_for 60 demo_loaded || fail "the demo backend never served the home page"
window=$(main_window)

# Closed with Ctrl+W (no window manager here: the focus is given straight to the window).
x xdotool windowfocus --sync "$window" key ctrl+w || fail "xdotool could not type into window $window"
hidden() { ! main_window >/dev/null; }
wait_for 10 hidden || fail "the window is still shown 10 s after Ctrl+W"

timeout 60 "$root/scripts/run.sh" >"$work/second.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the second run.sh ended with status $status"
grep -q "already runs" "$work/second.out" || fail "the second run.sh did not say it reached the first"
wait_for 10 main_window >/dev/null || fail "the window did not come back"
[ "$(main_window)" = "$window" ] || fail "a different window came back"
kill -0 "$SHELL_PID" || fail "the first program ended"

# Ctrl+C to the first: the program, its backend, Xvfb and the bus end, and it says so.
kill -INT -- "-$first"
ended() { ! kill -0 "$first" 2>/dev/null; }
wait_for 30 ended || fail "the first run.sh still runs 30 s after Ctrl+C"
wait "$first"
grep -q "run: stopped Halvik CRM (process [0-9]*), the children it started, its X server" "$work/first.out" ||
    fail "the first run.sh did not say what it stopped"
[ ! -e "$state" ] || fail "the state file outlived its run.sh"
process_gone "$SHELL_PID" || fail "the program still runs"
[ -z "$(processes_in "$work/data")" ] || fail "processes left in the data folder: $(processes_in "$work/data")"
first=
SHELL_PID=
echo "a second run.sh brought the first one's window back; Ctrl+C stopped everything and said so"
