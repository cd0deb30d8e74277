#!/bin/sh
# Files dragged in from another program (drag_source.py, a process of its own, as a file manager is) reach
# the page as in a browser: the drop zone of the fixture's page (mode drop) gets dragenter with the
# "Files" type, and a drop with each file's name, size, type and bytes (SHA-256 of a small file, of the
# tail of a 300 MB one), as items of kind file, and no path; so does a zone in a frame, and the zone under
# the pointer at 125 %. A drop outside the zone keeps the page; a drag taken out again leaves it; a
# folder is left out with one line in the log; a link dragged in stays WebKit's; the page's own drag of a
# file:// uri-list gives no file.
#   tests/window/xsession.sh tests/window/drop_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool sha256sum truncate
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
    { echo "FAIL: no GTK for Python (Debian package python3-gi; scripts/setup.sh installs it)" >&2; exit 1; }
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
mkdir -p "$data"
echo en >"$data/ui_language"
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"
files=$tmp/files
mkdir -p "$files/Folder"
printf 'Offer for Ann, 4 pages\n\001\002\377 binary tail' >"$files/Offer 2027.pdf"
printf 'call Ann on Monday\n' >"$files/notes.txt"
echo "not for the page" >"$data/secret.txt"
list=$tmp/uris
source_pid=
stop_source() { [ -n "$source_pid" ] && kill "$source_pid" 2>/dev/null; wait "$source_pid" 2>/dev/null; source_pid=; }
trap 'stop_source; remove_test_folder' EXIT

# uri PATH: the file: address of PATH, as a file manager offers it.
uri() { /usr/bin/python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }
# offer PATH...: what the drag source's next drag carries.
offer() { for path in "$@"; do uri "$path"; done >"$list"; }
# reports EVENT: the page's reports of EVENT so far; for dragenter, "dragenter TARGET" gives those whose
# target's id or tag is TARGET.
reports() {
    case $1 in
    "dragenter "*) grep -F "\"event\":\"dragenter\",\"target\":\"${1#dragenter }\"" "$data/drops.log" 2>/dev/null ;;
    *) grep -F "\"event\":\"$1\"" "$data/drops.log" 2>/dev/null ;;
    esac
}
count() { reports "$1" | wc -l; }
more_than() { [ "$(count "$1")" -gt "$2" ]; }

HALVIK_BACKEND_MODE=drop start_shell "$program" "$work"
wait_for 60 more_than loaded 1 || fail "the page and its frame did not load"
wait_for 20 shell_window >/dev/null || fail "no window"
main=$(shell_window)
set -- $(window_geometry)
win_x=$1 win_y=$2

# The page's points in root coordinates (the view fills the window below its 5-pixel margin).
page_x() { echo $((win_x + 5 + $1)); }
page_y() { echo $((win_y + 5 + $1)); }
offer "$files/Offer 2027.pdf"
"$here/drag_source.py" 1400 780 "$list" >"$tmp/source.log" 2>&1 &
source_pid=$!
wait_for 20 grep -qx ready "$tmp/source.log" || fail "the drag source did not start: $(cat "$tmp/source.log")"

# drag FROM_X FROM_Y TO_X TO_Y TARGET [END_X END_Y]: presses at FROM, moves to TO (root coordinates) in
# steps, waits there until the page has reported one more dragenter at TARGET, moves a little more (the
# source lets go where it was last answered; with END, on to END) and lets go.
drag() {
    before=$(count "dragenter $5")
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $(($1 + ($3 - $1) * step / 10)) $(($2 + ($4 - $2) * step / 10))
        sleep 0.05
    done
    # A source waiting for the answer to its last position drops the moves made meanwhile: the pointer
    # stirs until the page has the drag where it was meant to go.
    nudge=0
    until more_than "dragenter $5" "$before"; do
        nudge=$((nudge + 1))
        [ "$nudge" -gt 200 ] && { xdotool mouseup 1; return 1; }
        xdotool mousemove $(($3 + nudge % 2)) "$4"
        sleep 0.1
    done
    for step in 1 2 3; do xdotool mousemove $(($3 + step)) $(($4 + step)); sleep 0.1; done
    [ $# -ge 7 ] && xdotool mousemove $((($3 + $6) / 2)) $((($4 + $7) / 2)) sleep 0.1 mousemove "$6" "$7" sleep 0.1
    xdotool mouseup 1
}
# from_source TO_X TO_Y TARGET [END_X END_Y]: drag from the drag source, which must have ended that drag
# before the next (a drag begun during the last one's end is lost).
from_source() {
    ended=$(grep -c 'drag ended' "$tmp/source.log")
    drag 1480 860 "$@" || return 1
    wait_for 20 eval '[ "$(grep -c "drag ended" "$tmp/source.log")" -gt "$ended" ]' || fail "the drag did not end"
}

# last EVENT PYTHON: evaluates PYTHON on the page's last report of EVENT (as `r`) and prints it.
# A tuple prints as its items' Python forms, blank-separated.
last() {
    reports "$1" | tail -n 1 | /usr/bin/python3 -c "import json, sys; r = json.load(sys.stdin); v = ($2)
print(' '.join(map(repr, v)) if isinstance(v, tuple) else v)"
}
# expected_files PATH...: the files as the page should report them (folders left out), one a line: name
# size type sha256.
expected_files() {
    for path in "$@"; do
        [ -d "$path" ] && continue
        case $path in
        *.pdf) type=application/pdf ;;
        *.txt) type=text/plain ;;
        *) type= ;;
        esac
        size=$(stat -c %s "$path")
        if [ "$size" -le 1048576 ]; then
            hash=$(sha256sum <"$path" | cut -d' ' -f1)
        else
            hash=tail:$(tail -c 65536 "$path" | sha256sum | cut -d' ' -f1)
        fi
        echo "$(basename "$path") $size $type $hash"
    done
}
reported_files() {
    last drop '"\n".join(" ".join(str(f[k]) for k in ("name", "size", "type", "sha256")) for f in r["files"])'
}
# drop_files LABEL X Y ZONE PATH...: the drag source offers PATH... and they are dropped at the page's
# point X,Y (window pixels) on ZONE; ZONE must report exactly them, as files only.
drop_files() {
    label=$1 at_x=$2 at_y=$3 zone=$4
    shift 4
    offer "$@"
    drops=$(count drop)
    from_source "$(page_x "$at_x")" "$(page_y "$at_y")" "$zone" ||
        fail "$label: no dragenter reached $zone: $(tail -n 3 "$data/drops.log")"
    wait_for 60 more_than drop "$drops" || fail "$label: no drop reached $zone: $(tail -n 3 "$data/drops.log")"
    [ "$(last drop 'r["zone"]')" = "$zone" ] || fail "$label: the drop went to $(last drop 'r["zone"]'), not $zone"
    [ "$(reported_files)" = "$(expected_files "$@")" ] ||
        fail "$label: the page got files $(reported_files), not $(expected_files "$@")"
    [ "$(last drop 'r["types"], r["uris"], r["text"], set(r["paths"])')" = "['Files'] '' '' {''}" ] ||
        fail "$label: the drop carried more than files: $(reports drop | tail -n 1)"
}
on_zone() {
    label=$1
    shift
    drop_files "$label" 290 270 zone "$@"
}

# 1. Two files onto the drop zone: the zone is told of files (and their types) as the drag enters, and
# gets them with their bytes at the drop; no path reaches the page, and the source is never asked to
# delete what it gave.
drop_files "two files" 290 270 zone "$files/Offer 2027.pdf" "$files/notes.txt"
entered=$(last dragenter 'r["target"], r["types"], r["items"]')
[ "$entered" = "'zone' ['Files'] ['file:application/pdf', 'file:text/plain']" ] ||
    fail "the zone's dragenter: $(reports dragenter | tail -n 1)"
[ "$(last drop 'r["items"]')" = "['file:application/pdf', 'file:text/plain']" ] ||
    fail "the drop's items: $(reports drop | tail -n 1)"
grep -qF "$files" "$data/drops.log" && fail "a path reached the page: $(grep -F "$files" "$data/drops.log")"
grep -q 'delete asked' "$tmp/source.log" && fail "the drag source was asked to delete the files"
main_page=$(last drop 'r["page"]')
echo "drop: two files reached the zone with their names, sizes, types and bytes"

# 2. A file of 300 MB (sparse: its bytes are read from disk as the page reads them), and a file onto the
# zone of a frame of the page's own.
truncate -s 300M "$files/archive.bin"
printf 'the end of the archive' | dd of="$files/archive.bin" bs=1 seek=$((300 * 1048576 - 22)) conv=notrunc 2>/dev/null
on_zone "a large file" "$files/archive.bin"
drop_files "into a frame" 772 262 framezone "$files/notes.txt"
echo "drop: a 300 MB file reached the zone (its size and its last 64 KiB), a file the frame's zone"

# 3. A drop outside the zones: the page, which did not take it there, stays (the next drop on the zone is
# reported by the same page, loaded once). A drag that goes back out of the window leaves the zone.
drops=$(count drop)
offer "$files/notes.txt"
from_source "$(page_x 400)" "$(page_y 650)" html || fail "outside: no dragenter reached the page"
on_zone "after a drop outside" "$files/notes.txt"
[ "$(count drop)" -eq $((drops + 1)) ] || fail "outside: the page got a drop outside its zone"
[ "$(last drop 'r["page"]')" = "$main_page" ] && [ "$(grep -c '^GET / .*HalvikCRMApp' "$data/requests.log")" -eq 1 ] ||
    fail "outside: the window left its page: $(grep '^GET / .*HalvikCRMApp' "$data/requests.log")"
leaves=$(count dragleave)
from_source "$(page_x 290)" "$(page_y 270)" zone 1560 300 || fail "out again: no dragenter reached the zone"
wait_for 20 more_than dragleave "$leaves" || fail "out again: the zone did not hear the drag leave"
[ "$(count drop)" -eq $((drops + 1)) ] || fail "out again: the zone got a drop"
echo "drop: a drop outside the zone kept the page; a drag taken out again left the zone"

# 4. Folders: left out of a drop with a file, with one line in the log; a folder alone is refused (the
# zone hears the drag leave), with one line too.
on_zone "a folder and a file" "$files/Folder" "$files/notes.txt"
wait_for 10 grep -q 'folders dropped on the page were left out' "$data/app.log" || fail "folder: no line in the log"
offer "$files/Folder"
leaves=$(count dragleave)
drops=$(count drop)
from_source "$(page_x 290)" "$(page_y 270)" zone || fail "folder alone: no dragenter reached the page"
wait_for 20 more_than dragleave "$leaves" || fail "folder alone: the zone did not hear the drag leave"
wait_for 10 grep -q 'folders dropped on the page were refused' "$data/app.log" ||
    fail "folder alone: no line in the log"
[ "$(grep -c 'folders dropped on the page' "$data/app.log")" -eq 2 ] ||
    fail "folders: not one line each: $(grep 'folders dropped' "$data/app.log")"
[ "$(count drop)" -eq "$drops" ] || fail "folder alone: the zone got a drop: $(reports drop | tail -n 1)"
echo "drop: folders left out, each drop with one line in the log"

# 5. At 125 % the page's points are further apart: window pixel 600 is the zone's CSS pixel 480.
resizes=$(count resize)
# (GTK's 1x1 window for a drag's data is the program's too: the main window is the one found at the start.)
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+equal ctrl+equal
wait_for 20 more_than resize $((resizes + 1)) || fail "zoom: the page was not zoomed twice"
drop_files "zoomed in" 600 337 zone "$files/notes.txt"
echo "drop: at 125 % the file reached the zone under the pointer"

# 6. A link dragged in is WebKit's, as before: the zone gets its address, and no file.
echo "http://127.0.0.1:9/offer" >"$list"
drops=$(count drop)
from_source "$(page_x 360)" "$(page_y 337)" zone || fail "link: no dragenter reached the zone"
wait_for 20 more_than drop "$drops" || fail "link: no drop reached the zone"
[ "$(last drop 'r["files"], r["uris"].strip()')" = "[] 'http://127.0.0.1:9/offer'" ] ||
    fail "link: the zone got $(reports drop | tail -n 1)"
echo "drop: a link dragged in reached the zone through WebKit ($(reports drop | tail -n 1))"

# 7. The page's own drag of a file:// uri-list onto its zone: WebKit's, and no file.
stop_source
drops=$(count drop)
drag "$(page_x 175)" "$(page_y 650)" "$(page_x 360)" "$(page_y 337)" zone || fail "own drag: no dragenter"
wait_for 20 more_than drop "$drops" || fail "own drag: no drop reached the zone"
[ "$(last drop 'r["files"], [i for i in r["items"] if i.startswith("file:")], r["uris"]')" = "[] [] ''" ] ||
    fail "the page's own drag gave files: $(reports drop | tail -n 1)"
echo "drop: the page's own drag of a file:// address gave no file ($(reports drop | tail -n 1))"
stop_shell_checked "drop"
