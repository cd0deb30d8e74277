#!/bin/sh
# The real program with real backends, in the X session of xsession.sh, installed in a temporary folder
# (bin/halvik-crm, share/halvik-crm/launcher.sh) on a free loopback port: the demo backend is started and
# its home page shown, and stops with the program; a started backend gets the shell's environment and
# the web view's requests, and is killed if it ignores SIGTERM; a server already answering is used
# without starting a backend; a missing or non-executable launcher.sh gives a page and no request at all.
#   tests/window/xsession.sh tests/window/backend_test.sh PROGRAM [CRM_SHOT.png]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert
program=$1
crm_shot=${2:-}
fixture=$(dirname "$here")/fixtures/backend.sh
demo=$(dirname "$program")/../share/halvik-crm
tmp=$(mktemp -d)
servers=
cleanup() {
    [ -n "$SHELL_PID" ] && kill -KILL "$SHELL_PID" 2>/dev/null
    for pid in $servers; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/bin" "$tmp/share/halvik-crm"
cp "$program" "$tmp/bin/halvik-crm"
launcher=$tmp/share/halvik-crm/launcher.sh
CRM_PORT=$(free_port)
export CRM_PORT

# new_case NAME: a fresh folder for the case's data, settings and program output.
new_case() {
    work=$tmp/$1
    data=$work/data
    mkdir -p "$work"
}

# A launcher that leaves a mark when run, in place of a backend that must not be started.
marking_launcher() {
    printf '#!/bin/bash\ntouch "%s"\n' "$work/backend-started" >"$launcher"
}

# start_server: runs the fixture on the port by hand, with its data in $work/server; sets SERVER.
start_server() {
    mkdir -p "$work/server"
    CRM_DATA_DIR="$work/server" HALVIK_BACKEND_MODE=ready "$fixture" >"$work/server/out" 2>&1 &
    SERVER=$!
    servers="$servers $SERVER"
    wait_for 20 grep -qs listening "$work/server/out" || fail "fixture server did not listen: $(cat "$work/server/out")"
}

stop_server() {
    kill "$SERVER" 2>/dev/null
    wait_for 10 process_gone "$SERVER" || kill -KILL "$SERVER"
    wait "$SERVER" 2>/dev/null
}

# log_has FILE PATTERN: FILE exists and has a line matching PATTERN (grep -E).
log_has() { grep -Eq "$2" "$1" 2>/dev/null; }

# The shell's "[app] " lines, if it wrote any, come before the backend's first line (matching $2).
app_lines_first() {
    awk -v backend="$2" '/^\[app\] / && !seen_app { seen_app = NR } $0 ~ backend && !seen_backend { seen_backend = NR }
        END { exit !(seen_backend && (!seen_app || seen_app < seen_backend)) }' "$1"
}

# (a) The demo backend of the build tree: started, its home page shown, stopped with the program.
new_case demo
cp "$demo/launcher.sh" "$demo/demo_crm.py" "$tmp/share/halvik-crm/"
start_shell "$tmp/bin/halvik-crm" "$work"
wait_for 60 demo_page_shown "$work/shot.png"
shown=$?
[ -n "$crm_shot" ] && cp "$work/shot.png" "$crm_shot"
[ "$shown" -eq 0 ] || fail "demo: the demo CRM's home page was not shown (last shot: ${crm_shot:-none kept})"
log=$data/app.log
log_has "$log" "^demo backend: starting on 127.0.0.1:$CRM_PORT" || fail "demo: app.log lacks the backend's start line: $(cat "$log")"
log_has "$log" '"GET / HTTP' || fail "demo: app.log shows no GET / served by the backend"
app_lines_first "$log" '^demo backend:' || fail "demo: app.log has [app] lines after the backend's: $(cat "$log")"
backend=$(processes_in "$data")
[ "$(echo "$backend" | wc -w)" -eq 1 ] || fail "demo: expected one backend process in the data directory, found '$backend'"
grep -q demo_crm.py "/proc/$backend/cmdline" || fail "demo: process $backend in the data directory is not the demo backend"
stop_shell_checked demo
wait_for 3 process_gone "$backend" ||
    { kill -KILL "$backend"; fail "demo: backend $backend still running after the program ended"; }
echo "demo: home page shown, backend $backend stopped with the program"

# A started backend that ignores SIGTERM: the shell's environment and the web view's requests reach it,
# and it is killed when the program ends.
new_case ignore-term
rm -f "$tmp/share/halvik-crm/demo_crm.py"
cp "$fixture" "$launcher"
export HALVIK_BACKEND_MODE=ignore-term
start_shell "$tmp/bin/halvik-crm" "$work"
unset HALVIK_BACKEND_MODE
# The home page's load event sends GET /loaded: the web view loaded it.
wait_for 60 log_has "$data/requests.log" '^GET /loaded ' || fail "ignore-term: the home page's load event never reached the backend"
log_has "$data/requests.log" '^GET / .*HalvikCRMApp/605\.1\.15$' ||
    fail "ignore-term: no GET / with the HalvikCRMApp user agent: $(cat "$data/requests.log")"
backend=$(sed -n 's/^fixture backend: mode ignore-term, pid \([0-9]*\)$/\1/p' "$data/app.log")
[ "$(echo "$backend" | wc -w)" -eq 1 ] || fail "ignore-term: app.log names backend starts '$backend': $(cat "$data/app.log")"
app_lines_first "$data/app.log" '^fixture backend:' || fail "ignore-term: app.log has [app] lines after the backend's"
[ "$(processes_in "$data")" = "$backend" ] || fail "ignore-term: backend $backend is not the one process in the data directory"
for variable in PYTHONUNBUFFERED=1 "CRM_DATA_DIR=$data" "CRM_PORT=$CRM_PORT" HALVIK_BACKEND_MODE=ignore-term; do
    tr '\0' '\n' <"/proc/$backend/environ" | grep -qx "$variable" || fail "ignore-term: backend's environment lacks $variable"
done
stop_shell_checked ignore-term
wait_for 3 process_gone "$backend" ||
    { kill -KILL "$backend"; fail "ignore-term: backend $backend survived the program's end"; }
echo "ignore-term: user agent, environment and working directory seen by the backend; killed at the end"

# (b) A server already answering on the port is used: no backend started, no log.
new_case running
start_server
marking_launcher
chmod 755 "$launcher"
start_shell "$tmp/bin/halvik-crm" "$work"
wait_for 60 log_has "$work/server/requests.log" '^GET /loaded ' || fail "running: the server's home page was not loaded"
log_has "$work/server/requests.log" '^GET / .*HalvikCRMApp/605\.1\.15$' ||
    fail "running: no GET / with the HalvikCRMApp user agent: $(cat "$work/server/requests.log")"
[ -e "$work/backend-started" ] && fail "running: launcher.sh was run although a server answered"
# The shell's own lines may open app.log; nothing of a backend's is in it.
grep -qsv '^\[app\] ' "$data/app.log" && fail "running: a backend's output although a server answered: $(cat "$data/app.log")"
grep -qs 'backend started' "$data/app.log" && fail "running: a backend started although a server answered"
stop_shell_checked running
process_gone "$SERVER" && fail "running: the program ended the server it had not started"
stop_server
echo "running: the server already on the port was shown; nothing started, no backend output in app.log"

damaged_page_shown() {
    import -window root "$work/shot.png" 2>/dev/null || return 1
    width=$(middle_text_width "$work/shot.png") && [ "$width" -gt 400 ]
}
# (c, d) launcher.sh missing or not executable (a script bash would run all the same): the damaged page,
# wider than the starting page's one-word text, and not one request to a server listening on the port.
for case in missing not-executable; do
    new_case "$case"
    rm -f "$launcher"
    if [ "$case" = not-executable ]; then
        marking_launcher
        chmod 644 "$launcher"
    fi
    start_server
    start_shell "$tmp/bin/halvik-crm" "$work"
    wait_for 30 damaged_page_shown || fail "$case: no page with the damaged-installation text (last shot $work/shot.png)"
    # Nothing is expected to happen: watch for a while.
    sleep 3
    [ -s "$work/server/requests.log" ] && fail "$case: requests reached the port: $(cat "$work/server/requests.log")"
    [ -e "$work/backend-started" ] && fail "$case: launcher.sh was run"
    grep -qsv '^\[app\] ' "$data/app.log" && fail "$case: a backend's output in app.log: $(cat "$data/app.log")"
    grep -qs 'backend started' "$data/app.log" && fail "$case: a backend started"
    stop_shell_checked "$case"
    stop_server
    echo "$case launcher.sh: damaged page, no request, no backend's output"
done
