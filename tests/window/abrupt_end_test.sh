#!/bin/sh
# The real program's children when the program ends without its own stop, each case on an X server of
# this test's own (with a session bus), the program installed with the fixture backend and the demo tunnel
# proxy, and a key in keys.env:
#  (a) the program is SIGKILLed: the backend and the proxy die of the SIGTERM the kernel sends them for
#      it, within a few seconds;
#  (b) the X server is killed: the program stops the backend (one that ignores SIGTERM, so only the
#      program's SIGKILL can end it) and the proxy, says so in app.log, and ends with status 1.
#   tests/window/abrupt_end_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 Xvfb dbus-run-session
if [ -z "${HALVIK_ABRUPT_BUS:-}" ]; then
    # The bus and what it starts get none of our output, as in xsession.sh; the test gets it back
    # through descriptors 3 and 4.
    exec 3>&1 4>&2
    HALVIK_ABRUPT_BUS=1 exec dbus-run-session -- "$0" "$@" >/dev/null 2>&1
fi
exec 1>&3 2>&4 3>&- 4>&-

tmp=$(mktemp -d)
X_PID=
cleanup() {
    [ -n "$SHELL_PID" ] && kill -KILL "$SHELL_PID" 2>/dev/null
    for pid in $(processes_in "$tmp/killed/data") $(processes_in "$tmp/display/data"); do kill -KILL "$pid"; done
    [ -n "$X_PID" ] && kill -KILL "$X_PID" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
program=$(install_shell "$1" "$tmp/install")
cp "$(dirname "$1")/tsnet-proxy" "$tmp/install/bin/" || fail "no tsnet-proxy beside $1"
CRM_PORT=$(free_port)
export CRM_PORT

# start_x: an Xvfb that picks a free display itself and names it once it accepts connections (bounded:
# 20 s); sets X_PID and DISPLAY.
start_x() {
    rm -f "$tmp/display-number"
    Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$tmp/display-number" >/dev/null 2>&1 &
    X_PID=$!
    wait_for 20 grep -q . "$tmp/display-number" || fail "Xvfb did not start"
    DISPLAY=:$(cat "$tmp/display-number")
    export DISPLAY
}

# new_case NAME MODE: the program with a fresh folder, a key and the fixture backend in MODE, on a new X
# server; returns once the backend's page has loaded and the proxy is up. Sets CHILDREN.
new_case() {
    work=$tmp/$1
    data=$work/data
    mkdir -p "$data"
    echo "TS_AUTHKEY=abrupt-end-test" >"$data/keys.env"
    start_x
    HALVIK_BACKEND_MODE=$2 start_shell "$program" "$work"
    wait_for 60 grep -qs '^GET /loaded ' "$data/requests.log" || fail "$1: the backend's page never loaded"
    wait_for 20 test -e "$data/tsnet/url" || fail "$1: the tunnel proxy never came up: $(cat "$data/app.log")"
    CHILDREN=$(processes_in "$data")
    [ "$(echo "$CHILDREN" | wc -w)" -eq 2 ] || fail "$1: expected the backend and the proxy, found '$CHILDREN'"
}
no_children() { [ -z "$(processes_in "$data")" ]; }
# A pass over /proc takes seconds under load: time the end by the known ids.
children_gone() {
    for pid in $CHILDREN; do process_gone "$pid" || return 1; done
}

# (a) SIGKILL: no stop runs in the program; the kernel's SIGTERM reaches each child.
new_case killed ready
kill -KILL "$SHELL_PID"
wait "$SHELL_PID" 2>/dev/null
SHELL_PID=
start=$(date +%s.%N)
wait_for 5 children_gone || fail "killed: children outlived the program by 5 s: $(processes_in "$data")"
took=$(seconds_since "$start")
no_children || fail "killed: processes left in the data directory: $(processes_in "$data")"
# The program is gone: its log keeper carries the proxy's last line into app.log.
wait_for 10 grep -q '^demo tunnel: SIGTERM, stopping' "$data/app.log" ||
    fail "killed: the proxy did not hear SIGTERM: $(cat "$data/app.log")"
kill -KILL "$X_PID"
X_PID=
echo "killed: backend and proxy ($(echo $CHILDREN)) gone ${took} s after the program's SIGKILL"

# (b) The X server goes: the program stops its children itself, then ends with 1.
new_case display ignore-term
kill -KILL "$X_PID"
wait "$X_PID" 2>/dev/null
X_PID=
start=$(date +%s.%N)
wait_for 15 process_gone "$SHELL_PID" || fail "display: the program still runs 15 s after its X server ended"
wait "$SHELL_PID"
status=$?
SHELL_PID=
took=$(seconds_since "$start")
[ "$status" -eq 1 ] || fail "display: the program ended with $status, not 1, when its display went"
no_children || fail "display: children outlived the program: $(processes_in "$data")"
grep -q '^\[app\] the display connection was lost: stopping every child process$' "$data/app.log" ||
    fail "display: app.log does not say why the children stopped: $(cat "$data/app.log")"
grep -q '^demo tunnel: SIGTERM, stopping' "$data/app.log" || fail "display: the proxy was not stopped with SIGTERM"
echo "display: backend (ignoring SIGTERM) and proxy stopped by the program, which ended with 1 after ${took} s"
