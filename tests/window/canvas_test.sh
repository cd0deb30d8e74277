#!/bin/sh
# A page that paints no background of its own (fixture mode bare: no style at all) is drawn as a browser
# draws it: white, its black text readable, and the strip's menu titles dark over the white page, which
# shows between them; so is the same kind of page in a pop-up window opened by a click. ctest runs it with
# the compositing the machine gets (none under Xvfb) and with WebKit's compositing forced on. The images
# are left in $HALVIK_SCREENSHOTS (canvas-LABEL.png, canvas-LABEL-popup.png) when set; LABEL is
# "composited" when WEBKIT_FORCE_COMPOSITING_MODE is set, else "plain".
#   tests/window/xsession.sh tests/window/canvas_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert compare
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
mkdir -p "$data"
printf en >"$data/ui_language"
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"
label=plain
[ -n "${WEBKIT_FORCE_COMPOSITING_MODE:-}" ] && label=composited
keep_image() { [ -n "${HALVIK_SCREENSHOTS:-}" ] && cp "$1" "$HALVIK_SCREENSHOTS/$2"; return 0; }

# darkest SHOT GEOMETRY: the darkest grey (0 black to 1 white) in a part (WIDTHxHEIGHT+X+Y) of SHOT.
darkest() { convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:minima]' info:; }
# white SHOT GEOMETRY: every pixel in that part of SHOT is white (the window's grey theme colour is not).
white() { [ "$(darkest "$1" "$2")" = 1 ]; }
# blank_area WIDTH HEIGHT: a part of a window image of that size below the page's lines and away from its
# edges, where nothing but the canvas is drawn.
blank_area() { echo "$(($1 - 200))x$(($2 - 260))+100+200"; }
# canvas_white WINDOW SHOT: an image of WINDOW in SHOT whose blank area is white.
canvas_white() {
    window_image "$1" "$2" || return 1
    white "$2" "$(blank_area $(identify -format '%w %h' "$2"))"
}
# canvas_seen SHOT: what the blank area of SHOT holds, for a failure's message.
canvas_seen() {
    echo "darkest grey $(darkest "$1" "$(blank_area $(identify -format '%w %h' "$1"))"), pixel at 300,300 $(pixel "$1" 300 300)"
}
# text_shown SHOT GEOMETRY: that part of SHOT, a line of the page's, holds black text.
text_shown() { awk -v dark="$(darkest "$1" "$2")" 'BEGIN { exit !(dark < 0.3) }'; }

HALVIK_BACKEND_MODE=bare start_shell "$program" "$work"
expect "/loaded" "$label: start"
main=$(shell_window) || fail "$label: no window"
shot=$tmp/canvas.png
wait_for 20 canvas_white "$main" "$shot" || fail "$label: the page's canvas is not white: $(canvas_seen "$shot")"
keep_image "$shot" "canvas-$label.png"
# The page's second line, below the strip (its first lies under the menus).
text_shown "$shot" 400x30+10+52 ||
    fail "$label: the page's text is not drawn black: darkest grey $(darkest "$shot" 400x30+10+52)"
# The strip: menu titles dark (the first, "Halvik CRM", at its left end), the page's white between them
# and the window buttons.
width=$(identify -format '%w' "$shot")
awk -v dark="$(darkest "$shot" "300x24+10+12")" 'BEGIN { exit !(dark < 0.3) }' ||
    fail "$label: no dark menu titles in the strip: darkest grey $(darkest "$shot" "300x24+10+12")"
white "$shot" "$((width / 3))x30+$((width / 3))+8" ||
    fail "$label: the strip does not show the white page between its menus and buttons: pixel $(pixel "$shot" $((width / 2)) 20)"
echo "canvas ($label): a page without a background is white, its text and the strip's menu titles dark"

# A pop-up window of the same kind of page.
other_window() { visible_windows "$SHELL_PID" | grep -vx "$main" | head -n 1 | grep .; }
set -- $(window_geometry)
xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
expect "/shown/popup" "$label: pop-up"
wait_for 20 other_window >/dev/null || fail "$label: no pop-up window"
popup=$(other_window)
wait_for 20 canvas_white "$popup" "$shot" || fail "$label: the pop-up's canvas is not white: $(canvas_seen "$shot")"
keep_image "$shot" "canvas-$label-popup.png"
text_shown "$shot" 400x30+5+12 ||
    fail "$label: the pop-up's text is not drawn black: darkest grey $(darkest "$shot" 400x30+5+12)"
echo "canvas ($label): a pop-up window's page without a background is white, its text dark"
stop_shell_checked "$label: stop"
