#!/bin/sh
# The real program with a server already listening on its port, in the X session of xsession.sh: a
# server run as another user (nobody, through setpriv: needs root) gets no request at all, no backend is
# started, and the page and app.log name the problem; the same server run as this user is shown as before.
# Exits 77 (skipped) where it cannot switch to nobody.
#   tests/window/xsession.sh tests/window/port_owner_test.sh PROGRAM [PAGE_SHOT.png]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert
# skip WHY: the other user's server cannot run here; 77 tells CTest the test was skipped, not failed.
skip() {
    echo "SKIPPED: this test runs a server as the user nobody (setpriv --reuid=nobody), and $1" >&2
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "only root may switch user"
command -v setpriv >/dev/null 2>&1 || skip "setpriv (package util-linux) is missing"
id nobody >/dev/null 2>&1 || skip "there is no user nobody"
getent group nogroup >/dev/null 2>&1 || skip "there is no group nogroup"
setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null ||
    skip "setpriv cannot switch to nobody here"
page_shot=${2:-}
tmp=$(mktemp -d)
server=
cleanup() {
    [ -n "$SHELL_PID" ] && kill -KILL "$SHELL_PID" 2>/dev/null
    [ -n "$server" ] && kill -KILL "$server" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
program=$(install_shell "$1" "$tmp/install")
CRM_PORT=$(free_port)
export CRM_PORT
# The other user must reach the fixture and write its request log: a folder of its own, on a path it may
# walk.
chmod 711 "$tmp"

# start_server FOLDER [AS_NOBODY]: the fixture backend (mode ready) on the port, its request log in
# FOLDER; sets server.
start_server() {
    mkdir -p "$1"
    cp "$(dirname "$here")/fixtures/backend.sh" "$1/backend.sh"
    chmod 755 "$1/backend.sh"
    chmod 777 "$1"
    if [ -n "${2:-}" ]; then
        CRM_DATA_DIR="$1" HALVIK_BACKEND_MODE=ready \
            setpriv --reuid=nobody --regid=nogroup --clear-groups "$1/backend.sh" >"$1/out" 2>&1 &
    else
        CRM_DATA_DIR="$1" HALVIK_BACKEND_MODE=ready "$1/backend.sh" >"$1/out" 2>&1 &
    fi
    server=$!
    wait_for 20 grep -qs listening "$1/out" || fail "the fixture server did not listen: $(cat "$1/out")"
}
stop_server() {
    kill "$server" 2>/dev/null
    wait_for 10 process_gone "$server" || kill -KILL "$server"
    wait "$server" 2>/dev/null
    server=
}

log_has() { grep -Eq "$2" "$1" 2>/dev/null; }
# long_text_shown: a screenshot with a status page wider than the starting page's two words.
long_text_shown() {
    import -window root "$work/shot.png" 2>/dev/null || return 1
    width=$(middle_text_width "$work/shot.png") && [ "$width" -gt 400 ]
}

# Another user's server: the shell sends it nothing (the owner is looked at before the probe, too).
work=$tmp/other
data=$work/data
start_server "$tmp/other-server" nobody
owner=$(stat -c %U "$tmp/other-server/times.log")
[ "$owner" = nobody ] || fail "other user: the fixture server runs as '$owner', not nobody"
start_shell "$program" "$work"
line="^\[app\] port $CRM_PORT is held by another user's program \(nobody, uid 65534\): not shown$"
wait_for 60 log_has "$data/app.log" "$line" || fail "other user: no such app.log line: $(cat "$data/app.log" 2>/dev/null)"
wait_for 30 long_text_shown || fail "other user: no status page with a long text (last shot $work/shot.png)"
[ -n "$page_shot" ] && cp "$work/shot.png" "$page_shot"
stop_shell_checked "other user"
# Whatever the shell had sent would have reached the server before the shell ended.
[ -s "$tmp/other-server/requests.log" ] &&
    fail "other user: the server got requests: $(cat "$tmp/other-server/requests.log")"
log_has "$data/app.log" 'backend started|fixture backend' && fail "other user: a backend was started: $(cat "$data/app.log")"
process_gone "$server" && fail "other user: the server ended with the program"
stop_server
echo "other user: no request reached nobody's server, no backend started; the page and one log line say why"

# The same server run by this user is shown as before: the web view loads its home page.
work=$tmp/same
data=$work/data
start_server "$tmp/same-server"
start_shell "$program" "$work"
wait_for 60 log_has "$tmp/same-server/requests.log" '^GET /loaded ' || fail "same user: the server's home page was not loaded"
log_has "$tmp/same-server/requests.log" '^GET / .*HalvikCRMApp/605\.1\.15$' ||
    fail "same user: no GET / with the HalvikCRMApp user agent: $(cat "$tmp/same-server/requests.log")"
grep -qsv '^\[app\] ' "$data/app.log" && fail "same user: a backend's output although this user's server answered: $(cat "$data/app.log")"
grep -qs 'backend started' "$data/app.log" && fail "same user: a backend started although this user's server answered"
stop_shell_checked "same user"
stop_server
echo "same user: the server already on the port was shown; no backend's output in app.log"
