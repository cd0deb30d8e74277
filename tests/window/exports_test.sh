#!/bin/sh
# The real program with a page's script exports and a foreign site (tests/fixtures/backend.sh, mode
# exports; a loopback server on another port stands in for the foreign site), driven with real clicks and
# keys in the X session of xsession.sh, in a home with no user-dirs.dirs: the foreign site's frames pass
# the navigation rule and nothing is handed out, nor for a frame a click inserts (being on this computer,
# the stand-in's frames are then refused); the script's move of the page to that site is blocked before
# its request; a
# script's location = data: and window.open(data:) each open the save dialog in ~/Downloads (made for
# it), and Return saves the page's bytes there; the right-click menu's first item on the foreign link
# hands it to the desktop's handler (a recording one of our own) once, and no item of that menu makes the
# program fetch it; a mail link the desktop has no program for is logged and said in the window briefly.
#   tests/window/xsession.sh tests/window/exports_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool update-desktop-database
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
foreign_log=$tmp/foreign.log
mkdir -p "$work/config" "$tmp/home"
CRM_PORT=$(free_port)
HALVIK_FOREIGN_PORT=$(free_port)
export CRM_PORT HALVIK_FOREIGN_PORT HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/cache"
opened=$tmp/opened-urls
record_handed_urls "$opened" "$work/config"
downloads=$HOME/Downloads

# The foreign site: every request's path in foreign.log, a small page for each that reports its load.
python3 - "$HALVIK_FOREIGN_PORT" "$foreign_log" <<'PY' &
import http.server, sys
port, log = int(sys.argv[1]), sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a", encoding="utf-8") as f:
            f.write(f"{self.path} {self.headers.get('Cookie', '-')}\n")
        body = (b'<!doctype html><title>Foreign</title><body style="background:#c33" '
                b'onload="fetch(\'/loaded\' + location.pathname)">foreign</body>')
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Set-Cookie", "seen=" + self.path.strip("/").replace("/", "-") + "; Path=/")
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", port), Handler).serve_forever()
PY
foreign_pid=$!
trap 'kill "$foreign_pid" 2>/dev/null; remove_test_folder' EXIT

box_x() { echo $((150 + 250 * $1)); }
click_box() {
    id=$(shell_window) || fail "no window to click in"
    xdotool mousemove --window "$id" "$(box_x "$1")" 175 click 1
}
# menu_item BOX N: right-clicks box BOX and chooses the Nth item of the menu with the keyboard.
menu_item() {
    id=$(shell_window) || fail "no window to right-click in"
    xdotool mousemove --window "$id" "$(box_x "$1")" 175 click 3
    sleep 1
    i=0
    while [ "$i" -lt "$2" ]; do
        xdotool key Down
        i=$((i + 1))
    done
    xdotool key Return
}
fetched() { grep -qs "^$1 " "$foreign_log"; }
# cookie_with PATH: the Cookie header the foreign site got with PATH ("-" for none).
cookie_with() { sed -n "s|^$1 ||p" "$foreign_log" | head -n 1; }
refused() {
    grep -qsxF "[app] not opened on the desktop, no click or key of the user asked for it: $1" "$data/app.log"
}
dialogs() { xdotool search --onlyvisible --pid "$SHELL_PID" 2>/dev/null | grep -v "^$(shell_window)\$"; }
window_title_is() { id=$(shell_window) && [ "$(xdotool getwindowname "$id")" = "$1" ]; }
# saved_export BYTES: Downloads holds one file, with BYTES.
saved_export() {
    [ "$(ls "$downloads" 2>/dev/null | wc -l)" -eq 1 ] && printf "$1" | cmp -s - "$downloads"/*
}

HALVIK_BACKEND_MODE=exports start_shell "$program" "$work"
wait_for 30 grep -qs '^GET /shown/?' "$requests" || fail "start: the page did not show: $(cat "$requests")"

# The foreign frames pass the navigation rule (nothing handed out, nothing refused there); the stand-in
# being a server on this computer, the content rule then refuses them before their request leaves (a
# frame there would read the CRM's cookies). The script's move of the whole page is stopped at the answer.
wait_for 20 refused "http://127.0.0.1:$HALVIK_FOREIGN_PORT/pushed" ||
    fail "pushed: no log line for the script's move: $(cat "$data/app.log")"
fetched /pushed && fail "pushed: the foreign site got the main page's request: $(cat "$foreign_log")"
window_title_is Exports || fail "pushed: the window's title is now '$(xdotool getwindowname "$(shell_window)")'"
[ "$(grep -c '^GET /shown/?' "$requests")" -eq 1 ] || fail "pushed: the page showed again"
[ ! -e "$opened" ] || fail "frame: the desktop's handler got $(cat "$opened")"
refused "http://127.0.0.1:$HALVIK_FOREIGN_PORT/frame" && fail "frame: logged as refused"
fetched /frame && fail "frame: the frame of another server on this computer was loaded: $(cat "$foreign_log")"
fetched /third && fail "frame: the frame of localhost was loaded: $(cat "$foreign_log")"
echo "frame: the foreign frames passed the navigation rule, nothing handed out, and were kept from this computer's other server; the page's move to the foreign site was blocked and logged"

# A frame a click inserts is no page for the desktop either.
click_box 4
sleep 2  # what the click might have started
[ ! -e "$opened" ] || fail "inserted frame: the desktop's handler got $(cat "$opened")"
fetched /inserted && fail "inserted frame: the frame of another server on this computer was loaded"
echo "inserted frame: nothing handed out for a frame a click inserted"

# A script's data: exports, saved through the dialog in ~/Downloads.
[ ! -e "$downloads" ] || fail "downloads: ~/Downloads is there before any download"
for step in "0 id,deal\n4,Roof\n location" "1 id,contact\n7,Vera\n pop-up"; do
    set -- $step
    click_box "$1"
    wait_for 20 dialogs >/dev/null || fail "$3: no save dialog"
    [ -d "$downloads" ] || fail "$3: the dialog opened before ~/Downloads was made"
    xdotool windowactivate --sync "$(dialogs | head -n 1)" key Return
    wait_for 20 saved_export "$2" || fail "$3: Downloads holds '$(ls "$downloads")': $(cat "$downloads"/* 2>/dev/null)"
    saved=$(ls "$downloads")
    wait_for 10 grep -qsxF "[app] download saved: $downloads/$saved" "$data/app.log" ||
        fail "$3: no log line: $(cat "$data/app.log")"
    echo "$3: the data: export saved in ~/Downloads as '$saved' with the page's bytes"
    mv "$downloads/$saved" "$tmp/export-$1"
done
window_title_is Exports || fail "exports: the window left the page"

# The right-click menu on the foreign link: its first item hands the address out once; its second copies.
link="http://127.0.0.1:$HALVIK_FOREIGN_PORT/linked"
menu_item 2 1
wait_for 20 grep -qsxF "$link" "$opened" || fail "menu: the handler got '$(cat "$opened" 2>/dev/null)'"
menu_item 2 2
sleep 2  # what the second item might have started
[ "$(cat "$opened")" = "$link" ] || fail "menu: the handler got $(cat "$opened")"
fetched /linked && fail "menu: the program fetched the foreign link itself: $(cat "$foreign_log")"
window_title_is Exports || fail "menu: the window left the page"
echo "menu: the foreign link handed to the desktop once; the program never fetched it"

# A mail link with no mail program on the desktop: logged, and said in the window for a few seconds.
need_tools import convert
mail=mailto:deals@example.invalid
click_box 3
wait_for 20 grep -qsF "[app] the desktop could not open $mail: " "$data/app.log" ||
    fail "no program: no log line: $(cat "$data/app.log")"
shot=$tmp/notice.png
# notice_shown: a dark box over the bottom middle of the white page.
notice_shown() {
    import -window root "$shot" 2>/dev/null || return 1
    geometry=$(window_geometry) || return 1
    set -- $geometry
    awk -v dark="$(dark_share "$shot" "600x60+$(($1 + $3 / 2 - 300))+$(($2 + $4 - 100))")" 'BEGIN { exit !(dark > 0.3) }'
}
wait_for 10 notice_shown || fail "no program: no notice in the window (last shot $shot)"
[ -n "${HALVIK_SCREENSHOTS:-}" ] && cp "$shot" "$HALVIK_SCREENSHOTS/no-program-notice.png"
notice_gone() { ! notice_shown; }
wait_for 15 notice_gone || fail "no program: the notice is still shown 15 s later (last shot $shot)"
echo "no program: $mail logged and shown in the window, and the notice went by itself"

stop_shell_checked end
