#!/bin/sh
# The notice after a save in the real program, with real clicks in the X session of xsession.sh, on the
# fixture's export page (tests/fixtures/backend.sh, mode exports): a data: export saved through the save
# dialog is named in a notice at the bottom of the window; its Open button hands the saved file to the
# desktop's handler for its type, and its Show in Folder button, with no file manager on the session bus,
# hands the file's folder to the handler for folders (both recording handlers of our own). The notice is
# left in $HALVIK_SCREENSHOTS when set.
#   tests/window/xsession.sh tests/window/saved_notice_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool update-desktop-database import convert
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
mkdir -p "$work/config" "$tmp/home"
HALVIK_FOREIGN_PORT=$(free_port)
export HALVIK_FOREIGN_PORT HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/cache"
downloads=$HOME/Downloads
opened=$tmp/opened

# The foreign site the page frames and moves to: an empty page for every request. Without an answer, the
# page's move there could fail as a load before the engine's rule is in place, and a status page follow.
python3 - "$HALVIK_FOREIGN_PORT" <<'PY' &
import http.server, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
PY
foreign_pid=$!
trap 'kill "$foreign_pid" 2>/dev/null; remove_test_folder' EXIT

# The desktop's handler for CSV files and for folders: a script that writes down what it gets.
record_handed_urls "$opened" "$work/config" "text/csv inode/directory"

# save_export BOX: clicks the export in box BOX and saves it with Return in the save dialog.
save_export() {
    id=$(shell_window) || fail "no window to click in"
    xdotool mousemove --window "$id" $((150 + 250 * $1)) 175 click 1
    wait_for 20 dialog_window "$id" >/dev/null || fail "export $1: no save dialog"
    xdotool windowactivate --sync "$(dialog_window "$id")" key Return
}
# notice_buttons SHOT: an image of the window in SHOT, and the centres of the notice's buttons in it,
# one "X Y" a line from left to right: the buttons' borders are the long light lines inside the dark box
# over the bottom of the window.
notice_buttons() {
    window_image "$(shell_window)" "$1" || return 1
    set -- "$1" $(window_geometry)
    top=$(($5 - 120))
    convert "$1" -crop "$4x120+0+$top" +repage -colorspace gray txt:- 2>/dev/null | python3 -c '
import re, sys
top = int(sys.argv[1])
rows = {}
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):.*gray\((\d+(?:\.\d+)?)(%?)", line)
    if m:
        value = float(m.group(3)) * (2.55 if m.group(4) else 1)
        rows.setdefault(int(m.group(2)), {})[int(m.group(1))] = value
runs = []
for y, row in rows.items():
    start = None
    for x in sorted(row) + [None]:
        light = x is not None and 100 <= row[x] <= 180
        if light and start is None:
            start = x
        elif not light and start is not None:
            if x is None or x - start >= 30:
                runs.append((y, start, (x if x is not None else max(row) + 1) - 1))
            start = None
buttons = {}
for y, x0, x1 in runs:
    key = next((k for k in buttons if abs(k[0] - x0) <= 2 and abs(k[1] - x1) <= 2), (x0, x1))
    buttons.setdefault(key, []).append(y)
found = [(x0, x1, ys) for (x0, x1), ys in buttons.items() if len(ys) >= 2 and max(ys) - min(ys) >= 10]
for x0, x1, ys in sorted(found):
    print((x0 + x1) // 2, top + (min(ys) + max(ys)) // 2)
sys.exit(0 if len(found) == 2 else 1)
' "$top" >"$tmp/buttons"
}
# press_button N: clicks the Nth button of the notice (1: Open, 2: Show in Folder).
press_button() {
    set -- $(sed -n "$1p" "$tmp/buttons")
    xdotool mousemove --window "$(shell_window)" "$1" "$2" click 1
}

HALVIK_BACKEND_MODE=exports start_shell "$program" "$work"
wait_for 30 grep -qs '^GET /shown/?' "$requests" || fail "start: the page did not show: $(cat "$requests")"
# The page's move to the foreign site, stopped, comes half a second after its load.
wait_for 20 grep -qsF "[app] not opened on the desktop, no click or key of the user asked for it: " "$data/app.log" ||
    fail "start: the page's move to the foreign site was not stopped: $(cat "$data/app.log")"

save_export 0
wait_for 20 grep -qsF "[app] download saved: $downloads/" "$data/app.log" || fail "open: nothing saved"
saved=$downloads/$(ls "$downloads")
wait_for 10 notice_buttons "$tmp/notice.png" || fail "open: no notice with two buttons (see $tmp/notice.png)"
[ -n "${HALVIK_SCREENSHOTS:-}" ] && cp "$tmp/notice.png" "$HALVIK_SCREENSHOTS/saved-notice.png"
press_button 1
# handed PATH: the handler got PATH, as a path or a file: URI (GIO gives a local file's path for %u).
handed() {
    grep -qsxF "$1" "$opened" ||
        grep -qsxF "$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1")" "$opened"
}
wait_for 20 handed "$saved" || fail "open: the handler got '$(cat "$opened" 2>/dev/null)', not $saved"
echo "open: the saved export was named in a notice, whose Open handed $saved to the desktop"

# Moved away, so that the next export's name is free and the dialog asks nothing more.
mv "$saved" "$tmp/first-export"
save_export 1
one_saved() { [ "$(ls "$downloads" | wc -l)" -eq 1 ]; }
wait_for 20 one_saved || fail "folder: the second export was not saved"
wait_for 10 notice_buttons "$tmp/notice2.png" || fail "folder: no notice with two buttons"
press_button 2
wait_for 20 handed "$downloads" || fail "folder: the handler got '$(cat "$opened")', not $downloads"
echo "folder: with no file manager on the bus, Show in Folder handed $downloads to the desktop"

stop_shell_checked end
