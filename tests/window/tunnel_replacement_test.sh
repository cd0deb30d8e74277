#!/bin/sh
# A key change replaces a tunnel proxy that ignores SIGTERM, and the window does not wait for it: the real
# program, the fixture backend's key page (tests/fixtures/backend.sh, mode keys) and the fixture proxy
# (tests/fixtures/tunnel_proxy.sh, whose key "no-stop" makes it ignore SIGTERM). During the old proxy's
# grace a key typed into the page reaches the backend within 0.5 s (the main loop runs); the old proxy is
# killed about 5 s after its SIGTERM, and only then does the new one start. SIGTERM then ends it with 0.
#   tests/window/xsession.sh tests/window/tunnel_replacement_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool
new_test_folder
program=$(install_shell "$1" "$tmp/install")
cp "$(dirname "$here")/fixtures/tunnel_proxy.sh" "$tmp/install/bin/tsnet-proxy"
work=$tmp/run
data=$work/data
proxies=$data/proxy.log
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"
mkdir -p "$data"
echo "TS_AUTHKEY=no-stop" >"$data/keys.env"

now() { python3 -c 'import time; print(f"{time.monotonic():.6f}")'; }
# event WHAT N: the monotonic time of the Nth WHAT (start, term, exit) in proxy.log.
event() { awk -v what="$1" -v n="$2" '$2 == what && ++seen == n { print $1 }' "$proxies" 2>/dev/null; }
has_event() { [ -n "$(event "$1" "$2")" ]; }
# key_time NAME: when the backend got the page's report of the key NAME.
key_time() { awk -v path="/key?k=$1&n=1" '$2 == "GET" && $3 == path { print $1; exit }' "$data/times.log" 2>/dev/null; }
key_seen() { [ -n "$(key_time "$1")" ]; }

HALVIK_BACKEND_MODE=keys start_shell "$program" "$work"
wait_for 30 grep -qsF "GET /loaded?n=1 " "$data/requests.log" || fail "the key page never loaded"
wait_for 10 has_event start 1 || fail "no tunnel proxy started: $(cat "$data/app.log")"
press a || fail "no window to type in"
wait_for 10 key_seen a || fail "the page got no key before the replacement"

echo "TS_AUTHKEY=fresh" >"$data/keys.env"
wait_for 25 has_event term 1 || fail "the old proxy got no SIGTERM within two ticks of the key change"
pressed=$(now)
press x
wait_for 10 key_seen x || fail "the key typed during the grace never reached the page"
term=$(event term 1)
reached=$(key_time x)
wait_for 15 has_event start 2 || fail "no new proxy after the old one's grace"
started=$(event start 2)
old_pid=$(awk '$2 == "start" { print $3; exit }' "$proxies")
echo "SIGTERM at $term; key pressed at $pressed, at the page at $reached; new proxy at $started"

awk -v p="$pressed" -v r="$reached" 'BEGIN { exit !(r - p < 0.5) }' ||
    fail "the key took $(awk -v p="$pressed" -v r="$reached" 'BEGIN { print r - p }') s to reach the page"
awk -v t="$term" -v r="$reached" 'BEGIN { exit !(r - t < 4.5) }' || fail "the key was not typed during the grace"
awk -v t="$term" -v s="$started" 'BEGIN { exit !(s - t >= 4.9 && s - t < 8) }' ||
    fail "the new proxy started $(awk -v t="$term" -v s="$started" 'BEGIN { print s - t }') s after SIGTERM, not about 5"
! has_event exit 1 || fail "the old proxy ended by itself: it should have been killed"
process_gone "$old_pid" || fail "the old proxy $old_pid still runs beside the new one"
echo "replacement: the page got its key within 0.5 s; the old proxy killed after its grace, then the new one"

stop_shell_checked "SIGTERM after the replacement"
