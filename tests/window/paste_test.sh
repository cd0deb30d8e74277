#!/bin/sh
# Pasting in the real program, with a clipboard owned by another program (clipboard_owner.py) and the
# fixture's paste page (tests/fixtures/backend.sh, mode paste), which reports what each paste event gave
# it. An image on the clipboard reaches the page's paste handler as a browser gives it: one image/png file
# with the owner's exact bytes, from Ctrl+V, Shift+Insert, the Edit menu's Paste and the page's right-click
# menu, in the page and in a frame; an editable box gets the image unless its handler cancels the paste,
# a text field gets nothing. An image offered only as BMP arrives converted to PNG. The page's own
# attempts to paste by script get no image. Text pastes as before: WebKit's own paste event, with
# text/plain and no file, and the text in the field; text beside an image comes with the image's file.
#   tests/window/xsession.sh tests/window/paste_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool convert sha256sum
new_test_folder
owner_pid=
trap '[ -n "$owner_pid" ] && kill "$owner_pid" 2>/dev/null; remove_test_folder' EXIT
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
mkdir -p "$data"
echo en >"$data/ui_language"
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"

# own_clipboard TARGET VALUE...: a new owner of the clipboard offering exactly these (the last one's goes).
own_clipboard() {
    [ -n "$owner_pid" ] && kill "$owner_pid" 2>/dev/null && wait "$owner_pid" 2>/dev/null
    : >"$tmp/owner.out"
    /usr/bin/python3 "$here/clipboard_owner.py" "$@" >"$tmp/owner.out" 2>&1 &
    owner_pid=$!
    wait_for 20 grep -qx ready "$tmp/owner.out" || fail "the clipboard owner did not start: $(cat "$tmp/owner.out")"
}
# click_at X Y [BUTTON]: a click at X,Y in the page.
click_at() {
    set -- "$1" "$2" "${3:-1}" $(window_geometry)
    xdotool mousemove $(($4 + $1)) $(($5 + $2)) click "$3"
}
# report KIND N: the query of the page's report KIND (paste, content) of its paste number N.
report() { sed -n "s|^GET /$1?\([^ ]*&n=$2\) .*|\1|p" "$requests" | tail -n 1; }
reported() { [ -n "$(report "$1" "$2")" ]; }
# expect_paste N LABEL PASTE CONTENT: the page's paste N gave PASTE and left CONTENT (their queries, n left out).
expect_paste() {
    wait_for 20 reported paste "$1" || fail "$2: the page saw no paste $1: $(grep -E 'GET /(paste|content)' "$requests" | tail -n 2 | cut -c1-300)"
    wait_for 20 reported content "$1" || fail "$2: the page reported nothing after paste $1"
    [ "$(report paste "$1")" = "$3&n=$1" ] || fail "$2: the page's paste handler got $(report paste "$1"), not $3"
    [ "$(report content "$1")" = "$4&n=$1" ] || fail "$2: after the paste the page held $(report content "$1"), not $4"
    echo "$2: $3"
}
menu_open() { visible_windows "$SHELL_PID" | grep -vx "$main" | grep -q .; }
menu_closed() { ! menu_open; }

convert -size 321x203 plasma: "$tmp/shot.png"
image="image/png:$(stat -c %s "$tmp/shot.png"):$(sha256sum "$tmp/shot.png" | cut -d' ' -f1):321x203"
own_clipboard image/png "@$tmp/shot.png"
HALVIK_BACKEND_MODE=paste start_shell "$program" "$work"
wait_for 60 grep -qs '^GET /loaded ' "$requests" || fail "the page did not load"
main=$(shell_window) || fail "no window"
xdotool windowactivate --sync "$main"
file="trusted=0&types=Files&items=file:image/png&files=$image"

# Ctrl+V in the editable box: the file, and the image in the box as an address the page can read.
click_at 500 200
xdotool key ctrl+v
expect_paste 1 "Ctrl+V, image, editable box" "in=editor&$file" "in=editor&img=1&src=data&text="
# Shift+Insert where the page cancels the paste: the file, and no image of anyone's in the box.
click_at 200 360
xdotool key shift+Insert
expect_paste 2 "Shift+Insert, image, box that cancels" "in=own&$file" "in=own&img=0&src=&text="
# A text field: the file, nothing in the field.
click_at 200 490
xdotool key ctrl+v
expect_paste 3 "Ctrl+V, image, text field" "in=field&$file" "in=field&img=0&src=&text="
# The Edit menu's Paste (Undo, Redo, Cut, Copy, Paste) in the editable box. Its title is the strip's
# second, after "Halvik CRM", about 125 pixels in with the English titles.
click_at 500 200
click_at 125 27
wait_for 10 menu_open || fail "no menu after a click on the Edit title"
xdotool key Down Down Down Down Down Return
wait_for 10 menu_closed || fail "the Edit menu stayed open"
expect_paste 4 "Edit > Paste, image, editable box" "in=editor&$file" "in=editor&img=2&src=data,data&text="
# The page's right-click menu in the frame: Paste is its first item that can be chosen.
click_at 800 180
click_at 800 180 3
wait_for 10 menu_open || fail "no menu after a right click in the frame"
xdotool key Down Return
wait_for 10 menu_closed || fail "the page's menu stayed open"
expect_paste 5 "right-click Paste, image, frame" "in=frame&$file" "in=frame&img=1&src=data&text="

# The page's own paste by script: execCommand fails, its own event is its own, and the shell gives it
# no file. A real Ctrl+V in the text field afterwards is the page's next paste.
click_at 700 330
wait_for 20 grep -qs '^GET /selfpaste?exec=false ' "$requests" || fail "the page's execCommand('paste') did not fail: $(grep selfpaste "$requests")"
expect_paste 6 "the page's own paste" "in=editor&trusted=0&types=&items=&files=" "in=editor&img=2&src=data,data&text="
click_at 200 490
xdotool key ctrl+v
expect_paste 7 "Ctrl+V after the page's own paste" "in=field&$file" "in=field&img=0&src=&text="
[ -z "$(report paste 8)" ] || fail "the page's own paste gave a paste more: $(report paste 8)"

# An image offered as BMP only: PNG for the page, of the same size.
convert "$tmp/shot.png" "bmp:$tmp/shot.bmp"
own_clipboard image/bmp "@$tmp/shot.bmp"
click_at 500 200
xdotool key ctrl+v
wait_for 20 reported paste 8 || fail "BMP: the page saw no paste"
case $(report paste 8) in
    "in=editor&trusted=0&types=Files&items=file:image/png&files=image/png:"*":321x203&n=8") echo "BMP only: a PNG of 321x203" ;;
    *) fail "BMP: the page's paste handler got $(report paste 8)" ;;
esac

# Text alone: WebKit's own paste, untouched, the text in the field.
own_clipboard UTF8_STRING "Invoice 42" text/plain "Invoice 42" "text/plain;charset=utf-8" "Invoice 42"
click_at 200 490
xdotool key ctrl+v
expect_paste 9 "Ctrl+V, text, text field" "in=field&trusted=1&types=text/plain&items=string:text/plain&files=" \
    "in=field&img=0&src=&text=Invoice%2042"
# Text beside an image (an office program's copy): WebKit shows the page neither and pastes the text in a
# field, the image in an editable box. The page now gets both, and the same is pasted.
own_clipboard image/png "@$tmp/shot.png" UTF8_STRING " and 43" text/plain " and 43"
both="trusted=0&types=Files,text/plain&items=string:text/plain,file:image/png&files=$image"
xdotool key ctrl+v
expect_paste 10 "Ctrl+V, text beside an image, text field" "in=field&$both" \
    "in=field&img=0&src=&text=Invoice%2042%20and%2043"
click_at 500 200
xdotool key ctrl+v
expect_paste 11 "Ctrl+V, text beside an image, editable box" "in=editor&$both" \
    "in=editor&img=4&src=data,data,data,data&text="
[ -n "${HALVIK_SCREENSHOTS:-}" ] && window_image "$main" "$HALVIK_SCREENSHOTS/paste.png"
stop_shell_checked "paste"
