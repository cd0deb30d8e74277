#!/bin/sh
# A backend the real program started that ends by itself, in the X session of xsession.sh, installed
# with the fixture backend in mode exit-on-request (GET /exit ends it with a chosen status): the window
# shows the not-responding page with no key pressed and app.log says how it ended, in one line; Ctrl+R
# (pressed twice in a row) starts launcher.sh once more and the home page comes back; so does Home
# (Ctrl+Shift+H) after the next end. A server the program did not start is only reloaded: when it ends,
# Ctrl+R gives the not-responding page and starts nothing; the same server back on the port and Ctrl+R
# show it again.
#   tests/window/xsession.sh tests/window/backend_end_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert
tmp=$(mktemp -d)
server=
cleanup() {
    [ -n "$SHELL_PID" ] && kill -KILL "$SHELL_PID" 2>/dev/null
    [ -n "$server" ] && kill -KILL "$server" 2>/dev/null
    for pid in $(processes_in "$tmp/own/data"); do kill -KILL "$pid"; done
    rm -rf "$tmp"
}
trap cleanup EXIT
program=$(install_shell "$1" "$tmp/install")
CRM_PORT=$(free_port)
export CRM_PORT
shot=$tmp/shot.png

# ask_to_exit: GET /exit to the server on the port, which then ends.
ask_to_exit() {
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$CRM_PORT/exit', timeout=10).read()" ||
        fail "GET /exit was not answered"
}
# loads LOG: how many times the page loaded, as LOG (a requests.log) has it.
loads() { grep -c '^GET /loaded ' "$1" 2>/dev/null; }
loaded_times() { [ "$(loads "$1")" -ge "$2" ]; }
# starts: how many times launcher.sh ran, by the fixture's start lines in app.log.
starts() { grep -c '^fixture backend: mode' "$data/app.log"; }

# (a) The program's own backend.
work=$tmp/own
data=$work/data
HALVIK_BACKEND_MODE="exit-on-request 7" start_shell "$program" "$work"
wait_for 30 loaded_times "$data/requests.log" 1 || fail "own: the backend's page never loaded"
for round in 1 2; do
    backend=$(fixture_pid "$data/app.log") || fail "own: app.log names no backend"
    ask_to_exit
    wait_for 10 process_gone "$backend" || fail "own ($round): the backend $backend did not exit"
    wait_for 20 not_responding_shown "$shot" || fail "own ($round): no not-responding page after the backend ended"
    line="[app] backend ended by itself (pid $backend): exit status 7"
    [ "$(grep -cxF "$line" "$data/app.log")" -eq 1 ] || fail "own ($round): no line '$line' in app.log"
    [ "$(grep -c 'backend ended' "$data/app.log")" -eq "$round" ] ||
        fail "own ($round): more than one line for the end: $(grep 'backend ended' "$data/app.log")"
    [ "$(starts)" -eq "$round" ] || fail "own ($round): started again before any key: $(starts) starts"
    if [ "$round" -eq 1 ]; then
        # Twice in a row: the second press comes while the start is under way and starts nothing more.
        press ctrl+r ctrl+r || fail "own: no window for Ctrl+R"
    else
        press ctrl+shift+h || fail "own: no window for Ctrl+Shift+H"
    fi
    wait_for 30 loaded_times "$data/requests.log" $((round + 1)) || fail "own ($round): the home page did not come back"
    [ "$(starts)" -eq $((round + 1)) ] || fail "own ($round): launcher.sh ran $(starts) times, not $((round + 1))"
    again=$(fixture_pid "$data/app.log")
    [ "$again" != "$backend" ] && ! process_gone "$again" || fail "own ($round): no new backend runs"
done
echo "own backend: its end showed the not-responding page and one log line at once; Ctrl+R and Home started it again, once each"
stop_shell_checked own
[ -z "$(processes_in "$data")" ] || fail "own: processes left in the data directory: $(processes_in "$data")"

# (b) A server the program did not start.
mkdir -p "$tmp/server"
CRM_DATA_DIR="$tmp/server" HALVIK_BACKEND_MODE="exit-on-request 5" "$here/../fixtures/backend.sh" \
    >"$tmp/server/out" 2>&1 &
server=$!
wait_for 20 grep -qs listening "$tmp/server/out" || fail "foreign: the server did not listen"
work=$tmp/foreign
data=$work/data
HALVIK_BACKEND_MODE=ready start_shell "$program" "$work"
wait_for 30 loaded_times "$tmp/server/requests.log" 1 || fail "foreign: the server's page never loaded"
ask_to_exit
wait "$server"
server=
press ctrl+r || fail "foreign: no window for Ctrl+R"
wait_for 20 not_responding_shown "$shot" || fail "foreign: no not-responding page on Ctrl+R"
grep -qs 'backend' "$data/app.log" && fail "foreign: the program started or noted a backend: $(cat "$data/app.log")"
[ -z "$(processes_in "$data")" ] || fail "foreign: processes in the data directory: $(processes_in "$data")"
CRM_DATA_DIR="$tmp/server" HALVIK_BACKEND_MODE=ready "$here/../fixtures/backend.sh" >"$tmp/server/out" 2>&1 &
server=$!
wait_for 20 grep -qs listening "$tmp/server/out" || fail "foreign: the server did not listen again"
press ctrl+r || fail "foreign: no window for Ctrl+R"
wait_for 30 loaded_times "$tmp/server/requests.log" 2 || fail "foreign: the page did not come back on Ctrl+R"
echo "foreign server: its end and Ctrl+R gave the not-responding page and started nothing; back, Ctrl+R showed it"
stop_shell_checked foreign
kill "$server"
wait "$server"
server=
