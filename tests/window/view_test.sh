#!/bin/sh
# Printing and zoom in the real program, with real keys and the wheel in the X session of xsession.sh, on
# the fixture's view page (tests/fixtures/backend.sh, mode view), which reports its innerWidth and its keys
# to the backend. Ctrl+P and the page's window.print() open GTK's print dialog; Escape closes it and the
# page stays. Ctrl+=, Ctrl++, Ctrl+-, Ctrl with the wheel and Ctrl+Alt+0 zoom the page (its innerWidth
# shrinks and grows); the level is saved, and after a restart the page comes back at it while the
# starting page still shows at its own size.
#   tests/window/xsession.sh tests/window/view_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
shots=${HALVIK_SCREENSHOTS:-$tmp}
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"

seen() { grep -qsF "GET $1" "$requests"; }
expect() { wait_for 20 seen "$1" || fail "$2: no GET $1: $(tail -n 5 "$requests")"; }
pages_served() { grep -c '^GET / .*HalvikCRMApp' "$requests"; }
# last_width: the page's innerWidth in its last report.
last_width() { sed -n 's|^GET /[a-z]*?.*&w=\([0-9]*\) .*|\1|p' "$requests" | tail -n 1; }
# width_near W: the last report is W, give or take a pixel of rounding.
width_near() { [ -n "$(last_width)" ] && [ "$(last_width)" -ge $(($1 - 1)) ] && [ "$(last_width)" -le $(($1 + 1)) ]; }
# zoomed_width PERCENT: the innerWidth the page must have at PERCENT.
zoomed_width() { awk -v w="$full" -v p="$1" 'BEGIN { printf "%d", w * 100 / p + 0.5 }'; }
expect_zoom() {
    wait_for 20 width_near "$(zoomed_width "$1")" ||
        fail "$2: innerWidth $(last_width), not $(zoomed_width "$1") (the page at $1 %)"
}
# starting_page_text SHOT: the width of the starting page's text, once the window shows it.
starting_page_text() {
    import -window root "$1" 2>/dev/null || return 1
    geometry=$(window_geometry) || return 1
    set -- "$1" $geometry
    [ "$(pixel "$1" $(($2 + $4 - 60)) $(($3 + $5 - 60)))" = F6F7F9 ] || return 1
    width=$(middle_text_width "$1") && [ "$width" -gt 20 ] && echo "$width"
}
other_window() { dialog_window "$main"; }
no_other_window() { ! other_window >/dev/null; }
# dialog_drawn ID SHOT: takes a screenshot into SHOT and tells whether the window ID is drawn over the
# page: its inside is no longer the page's green, and it holds text (the print dialog's labels).
dialog_drawn() {
    import -window root "$2" 2>/dev/null || return 1
    area=$(xdotool getwindowgeometry --shell "$1" |
        awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2} END {print w "x" h "+" x "+" y}')
    green=$(convert "$2" -crop "$area" +repage -fuzz 3% -fill black +opaque '#cfe8cf' -fill white \
        -opaque '#cfe8cf' -format '%[fx:mean]' info:)
    awk -v green="$green" -v text="$(dark_share "$2" "$area")" 'BEGIN { exit !(green < 0.2 && text > 0.005) }'
}
# print_dialog_closes_on_escape LABEL: the print dialog comes in front of the window, drawn; Escape closes
# it.
print_dialog_closes_on_escape() {
    wait_for 20 other_window >/dev/null || fail "$1: no print dialog"
    dialog=$(other_window)
    name=$(xdotool getwindowname "$dialog")
    [ "$name" = Print ] || fail "$1: a window named '$name' came, not the print dialog"
    wait_for 20 dialog_drawn "$dialog" "$shots/print-dialog.png" ||
        fail "$1: the print dialog is not drawn over the page (see $shots/print-dialog.png)"
    xdotool windowactivate --sync "$dialog" key Escape
    wait_for 10 no_other_window || fail "$1: the print dialog stayed after Escape"
}
wheel() {
    id=$(shell_window) || return 1
    xdotool windowactivate --sync "$id" mousemove --window "$id" 660 500 keydown ctrl click "$1" keyup ctrl
}

# The starting page stays until the backend is let listen: its text's width is measured at 100 %.
HALVIK_BACKEND_MODE="view hold" start_shell "$program" "$work"
wait_for 30 starting_page_text "$tmp/starting.png" >/dev/null || fail "no starting page"
starting=$(starting_page_text "$tmp/starting.png")
touch "$data/listen"
expect "/loaded?n=1" start
main=$(shell_window) || fail "no window"
full=$(last_width)

# Ctrl+P reaches the page, which leaves it: the dialog. Escape, and the same page takes the next key.
press ctrl+p
expect "/key?k=ctrl%2Bp&n=1" "Ctrl+P"
print_dialog_closes_on_escape "Ctrl+P"
press ctrl+g
expect "/key?k=ctrl%2Bg&n=1" "barrier after the print dialog"
[ "$(pages_served)" -eq 1 ] || fail "Ctrl+P: the page was loaded again"
import -window root "$tmp/after-print.png" 2>/dev/null
set -- $(window_geometry)
[ "$(pixel "$tmp/after-print.png" $(($1 + $3 / 2)) $(($2 + $4 / 2)))" = CFE8CF ] ||
    fail "Ctrl+P: the page is not shown after Escape"
echo "Ctrl+P: the print dialog came; Escape closed it and the page stayed"

# The page's own window.print(): the same dialog; the script goes on once it is closed.
press p
print_dialog_closes_on_escape "window.print()"
expect "/printed?n=1" "window.print() after Escape"
echo "window.print(): the print dialog came; Escape closed it and the page's script went on"

press ctrl+equal
expect_zoom 110 "Ctrl+="
press ctrl+plus
expect_zoom 125 "Ctrl++"
press ctrl+minus
expect_zoom 110 "Ctrl+-"
wheel 4
expect_zoom 125 "Ctrl with the wheel up"
wheel 5
expect_zoom 110 "Ctrl with the wheel down"
press ctrl+alt+0
expect_zoom 100 "Ctrl+Alt+0"
press ctrl+equal
expect_zoom 110 "Ctrl+= again"
echo "zoom: Ctrl+=, Ctrl++, Ctrl+-, the wheel and Ctrl+Alt+0 went 110, 125, 110, 125, 110, 100 %"
stop_shell_checked "first run"
[ "$(saved_value "$work" zoomPercent)" = 110 ] ||
    fail "the level saved is '$(saved_value "$work" zoomPercent)', not 110"

# The next start: the starting page at its own size, the CRM's page at 110 % from its load on.
: >"$requests"
rm "$data/listen"
HALVIK_BACKEND_MODE="view hold" start_shell "$program" "$work"
wait_for 30 starting_page_text "$tmp/starting-again.png" >/dev/null || fail "restart: no starting page"
again=$(starting_page_text "$tmp/starting-again.png")
touch "$data/listen"
[ "$again" -ge $((starting - 2)) ] && [ "$again" -le $((starting + 2)) ] ||
    fail "restart: the starting page's text is $again pixels wide, $starting at first: it was zoomed"
expect "/loaded?n=1" restart
loaded=$(sed -n 's|^GET /loaded?n=1&w=\([0-9]*\) .*|\1|p' "$requests")
[ "$loaded" -eq "$(zoomed_width 110)" ] ||
    fail "restart: innerWidth $loaded at the load event, not $(zoomed_width 110)"
echo "restart: the starting page at 100 %, the CRM's page at 110 % from its load event"
stop_shell_checked "second run"
