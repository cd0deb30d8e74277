#!/bin/sh
# The real program with "Attach file" buttons (tests/fixtures/backend.sh, mode uploads), driven with real
# clicks and keys in the X session of xsession.sh, each chooser answered in GTK's own dialog: a file input
# never put into the document, opened with click() or showPicker() (also in a same-origin frame), gets the
# file chosen, with its name, size and bytes, although the page makes garbage while the chooser is open and
# keeps no reference to the input; Escape gives it its cancel event. An input placed in the page gets its
# file as before, and the methods the page calls read as the browser's own.
#   tests/window/xsession.sh tests/window/uploads_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool sha256sum
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
mkdir -p "$tmp/home" "$tmp/files"
export HOME="$tmp/home"

# Bytes no text conversion leaves alone, under a name with a space.
head -c 150000 /dev/urandom >"$tmp/files/offer 7.bin"
printf 'contract\n' >"$tmp/files/contract.txt"

# got VIA: the page's last report of its change event for VIA, decoded: "COUNT|NAMES|SIZES|SHA256S".
got() {
    python3 - "$requests" "$1" <<'PY'
import sys, urllib.parse
found = None
for line in open(sys.argv[1], encoding="utf-8"):
    path = line.split(" ")[1]
    if path.startswith("/got?"):
        query = dict(urllib.parse.parse_qsl(path[5:], keep_blank_values=True))
        if query.get("via") == sys.argv[2]:
            found = "|".join(query[key] for key in ("n", "name", "size", "sha"))
if found is None:
    sys.exit(1)
print(found)
PY
}
# described FILE: what the page should report of FILE, as got prints it.
described() { echo "1|$(basename "$1")|$(stat -c %s "$1")|$(sha256sum "$1" | cut -d' ' -f1)"; }
dialogs() { xdotool search --onlyvisible --pid "$SHELL_PID" 2>/dev/null | grep -vx "$main"; }
no_dialog() { ! dialogs >/dev/null; }
# click_at X: clicks the page at X, 175; the pointer then leaves the window, so that the dialog shows no
# tooltip under it (GTK's file dialog leaks the places' tooltip texts).
click_at() { xdotool mousemove --window "$main" "$1" 175 click 1 mousemove 2 2; }
# answer KEY...: types KEY... (xdotool key names) into the open file dialog, which must then close.
answer() {
    dialog=$(dialogs | head -n 1) || fail "no dialog to answer"
    xdotool windowactivate --sync "$dialog" key --clearmodifiers "$@"
}
# choose KEY: picks a file in the open dialog, which shows the files' folder, with KEY (Home: the first,
# contract.txt; End: the last, offer 7.bin) and opens it. Typing a path instead would make GTK's location
# field complete it, and that completion leaks its strings.
choose() {
    answer "$1" Return
    wait_for 20 no_dialog || fail "the dialog stayed open after $1 and Return"
}
# collected VIA: the page's input for VIA has been collected.
collected() { seen "/collected?via=$1"; }
# reports: the page's reports so far, without their user agents.
reports() { sed -n 's|^GET \(/[a-z][^ ]*\) .*|\1|p' "$requests" | tr '\n' ' '; }

# GTK's dialog opens in the program's working folder (a setting of its own, read from a key file here).
mkdir -p "$work/config/glib-2.0/settings"
printf "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n" >"$work/config/glib-2.0/settings/keyfile"
cd "$tmp/files" || fail "no folder $tmp/files"
GSETTINGS_BACKEND=keyfile HALVIK_BACKEND_MODE=uploads start_shell "$program" "$work"
wait_for 30 grep -qs '^GET /loaded' "$requests" || fail "start: the page did not load: $(cat "$requests")"
main=$(shell_window) || fail "start: no window"
seen /loaded?natives=true || fail "natives: the page reads the shell's methods: $(grep '^GET /loaded' "$requests")"

# Detached inputs: the chooser answered once the page has worked a second with it open.
# Cases: VIA, where to click, how many choosers the input's document has opened then, the key that picks
# the file, the file.
for case in "attach 150 1 End offer 7.bin" "picker 400 2 Home contract.txt" "frame 900 1 End offer 7.bin"; do
    set -- $case
    via=$1 x=$2 opened=$3 key=$4
    shift 4
    file="$tmp/files/$*"
    click_at "$x"
    wait_for 20 dialogs >/dev/null || fail "$via: no file dialog"
    expect "/worked?via=$via&n=$opened" "$via: the page did not work while its chooser was open"
    choose "$key"
    wait_for 20 got "$via" >/dev/null ||
        fail "$via: no change event$(collected "$via" && echo ", the input was collected while its chooser was open"): $(reports)"
    [ "$(got "$via")" = "$(described "$file")" ] || fail "$via: the page read '$(got "$via")' for $(described "$file")"
    seen "/event?via=$via&type=input" || fail "$via: no input event"
    echo "$via: the detached input's change handler read '$*' whole"
done

# Escape: the detached input hears its cancel event, and the next one still gets its file.
click_at 150
wait_for 20 dialogs >/dev/null || fail "cancel: no file dialog"
expect "/worked?via=attach&n=3" "cancel: the page did not work while its chooser was open"
answer Escape
wait_for 20 no_dialog || fail "cancel: Escape left the dialog open"
expect "/event?via=attach&type=cancel" "cancel: no cancel event"
echo "cancel: Escape gave the detached input its cancel event"

# The input placed in the page: clicked where its button is.
click_at 600
wait_for 20 dialogs >/dev/null || fail "placed: no file dialog"
choose Home
wait_for 20 got placed >/dev/null || fail "placed: no change event"
[ "$(got placed)" = "$(described "$tmp/files/contract.txt")" ] || fail "placed: the page read '$(got placed)'"
echo "placed: the input in the page got its file as before"

stop_shell_checked "end"
