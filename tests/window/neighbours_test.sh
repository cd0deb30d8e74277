#!/bin/sh
# The real program with a CRM page (tests/fixtures/backend.sh, mode neighbours) that has its cookies and
# then loads from another server on this computer, a loopback server on another port: a frame, an image,
# a script of localhost and a fetch with credentials all reach it without the CRM's cookies and set none,
# its frame (whose script could read them) is refused, the backend still gets its own, and app.log names
# that server once.
#   tests/window/xsession.sh tests/window/neighbours_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
neighbour_log=$tmp/neighbour.log
CRM_PORT=$(free_port)
HALVIK_FOREIGN_PORT=$(free_port)
export CRM_PORT HALVIK_FOREIGN_PORT

# The other server: every request's path and Cookie header ("-" for none) in neighbour.log; its frame
# reports the cookies its script can read, and tries to set one of its own.
python3 - "$HALVIK_FOREIGN_PORT" "$neighbour_log" <<'PY' &
import http.server, sys
port, log = int(sys.argv[1]), sys.argv[2]
FRAME = (b'<!doctype html><title>Neighbour</title><body><script>'
         b'fetch("/reads?c=" + encodeURIComponent(document.cookie || "-"));</script></body>')
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a", encoding="utf-8") as f:
            f.write(f"{self.path} {self.headers.get('Cookie', '-')}\n")
        body = FRAME if self.path == "/frame" else b""
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
        self.send_header("Set-Cookie", "session=forged; Path=/")
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
PY
neighbour_pid=$!
trap 'kill "$neighbour_pid" 2>/dev/null; remove_test_folder' EXIT

fetched() { grep -qs "^$1 " "$neighbour_log"; }
cookie_with() { sed -n "s|^$1 ||p" "$neighbour_log" | head -n 1; }

HALVIK_BACKEND_MODE=neighbours start_shell "$program" "$work"
wait_for 30 grep -qs '^/own.png ' "$data/cookies.log" || fail "the page with the loads did not show: $(cat "$data/cookies.log" "$data/app.log" 2>&1)"
for path in /img.png /script.js /fetch; do
    wait_for 20 fetched "$path" || fail "$path did not reach the other server: $(cat "$neighbour_log" 2>/dev/null)"
done
for path in /img.png /script.js /fetch; do
    [ "$(cookie_with "$path")" = "-" ] || fail "$path reached the other server with cookies: $(cookie_with "$path")"
done
# The backend's own loads keep their cookies, also after the other server's answers tried to replace one.
wait_for 20 grep -qs '^/after ' "$data/cookies.log" || fail "the page's own fetch after its load did not come"
# The frame's script would read the CRM's cookies that pages can read: the frame is refused before its
# request leaves (its load event has come meanwhile).
fetched /frame && fail "the other server's frame was loaded: $(grep -e '^/frame' -e '^/reads' "$neighbour_log")"
for path in /own.png /after; do
    [ "$(sed -n "s|^$path ||p" "$data/cookies.log")" = "session=s1; pref=p1" ] ||
        fail "the backend's own $path: cookies '$(sed -n "s|^$path ||p" "$data/cookies.log")'"
done

named="[app] another server on this computer gets no cookies of the CRM, nor a frame in its pages:"
wait_for 10 grep -qsF "$named http://127.0.0.1:$HALVIK_FOREIGN_PORT" "$data/app.log" ||
    fail "app.log does not name the other server: $(grep '^\[app\]' "$data/app.log")"
[ "$(grep -cF "$named http://127.0.0.1:$HALVIK_FOREIGN_PORT" "$data/app.log")" -eq 1 ] ||
    fail "app.log names the other server more than once: $(grep -F "$named" "$data/app.log")"
grep -qsF "$named http://localhost:$HALVIK_FOREIGN_PORT" "$data/app.log" ||
    fail "app.log does not name localhost: $(grep '^\[app\]' "$data/app.log")"

stop_shell_checked "neighbours"
echo "neighbours: loads of another local server went without the CRM's cookies"
