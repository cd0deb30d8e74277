#!/bin/sh
# The real program under a Wayland compositor (Weston, headless, pixman renderer) with no X display: it
# loads the demo CRM (the backend sees "GET /" from HalvikCRMApp), its window shows the page (a
# screenshot through Weston's screenshooter is mostly the page's white), and SIGTERM ends it with status
# 0 after its backend has gone.
#   tests/wayland/wayland_test.sh PROGRAM     (PROGRAM's share/halvik-crm/ must hold the demo backend)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
if [ -z "${HALVIK_WAYLAND_SESSION:-}" ]; then
    for tool in weston:weston weston-screenshooter:weston dbus-run-session:dbus convert:imagemagick \
        python3:python3; do
        if ! command -v "${tool%%:*}" >/dev/null; then
            echo "FAIL: ${tool%%:*} is missing (Debian package ${tool#*:}; scripts/setup.sh installs it)" >&2
            exit 1
        fi
    done
    # A session bus of its own whose output, like the compositor's, stays out of ours.
    exec 3>&1 4>&2
    HALVIK_WAYLAND_SESSION=1 exec dbus-run-session -- "$0" "$@" >/dev/null 2>&1
fi
exec 1>&3 2>&4 3>&- 4>&-
. "$root/tests/window/shell_session.sh"
program=$1
work=$(mktemp -d)
weston_pid=
cleanup() {
    [ -n "$SHELL_PID" ] && stop_shell
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# No X: GTK must take Wayland, and nothing may fall back to an X server.
unset DISPLAY GDK_BACKEND
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=halvik-test
# --debug lets weston-screenshooter in.
weston --backend=headless-backend.so --use-pixman --width=1600 --height=1000 --socket="$WAYLAND_DISPLAY" \
    --no-config --idle-time=0 --debug >"$work/weston.log" 2>&1 &
weston_pid=$!
socket_ready() { [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; }
wait_for 20 socket_ready || { cat "$work/weston.log" >&2; fail "weston did not open its socket"; }

# A free port of our own: other tests' backends may hold the default one.
CRM_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export CRM_PORT
log="$work/data/app.log"
start_shell "$program" "$work"
started=$(date +%s.%N)
page_requested() { grep -q '"GET / HTTP/1.1" 200 .*HalvikCRMApp' "$log" 2>/dev/null; }
wait_for 60 page_requested || fail "the backend saw no GET / from HalvikCRMApp; app.log: $(cat "$log" 2>&1)"
loaded=$(seconds_since "$started")

# The screenshot lands in the current folder under a name with the time.
white_share() {
    rm -f "$work"/shots/*.png
    (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || return 1
    convert "$work"/shots/*.png -alpha off -fill black +opaque '#FFFFFF' -colorspace gray -format '%[fx:mean]' info:
}
page_shown() {
    share=$(white_share) && awk -v share="$share" 'BEGIN { exit !(share > 0.4) }'
}
share=none
mkdir "$work/shots"
# A deadline by the clock: under load one screenshot takes long, and wait_for counts tries.
deadline=$(($(date +%s) + 30))
until page_shown; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no window with the page on the Wayland output (white share $share)"
    sleep 0.2
done
shown=$(seconds_since "$started")
grep -i 'cannot open display\|Failed to open display' "$work/shell.log" && fail "the program reports a display error"

backend=$(sed -n 's/^\[app\] backend started (pid \([0-9]*\)).*/\1/p' "$log" | head -n 1)
[ -n "$backend" ] || fail "app.log names no backend process"
kill -TERM "$SHELL_PID"
status=0
wait "$SHELL_PID" || status=$?
SHELL_PID=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
kill -0 "$backend" 2>/dev/null && fail "the backend (pid $backend) still runs after the program ended"
echo "Wayland: demo CRM requested after $loaded s, shown after $shown s (white share $share);" \
    "SIGTERM: status 0, backend gone"
