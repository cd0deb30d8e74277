#!/bin/sh
# The window's top strip in the real program. The desktop's button layout (a settings.ini in the
# program's own XDG config folder) puts the window buttons at the right end or the left end; the page
# learns the strip's free band from its root element's custom properties before its own scripts run, and
# again as the window is resized and put in full screen (fixture mode band). The five menus, opened and
# closed over the demo CRM's page (Escape, a click elsewhere, sliding along the titles), leave the page
# below them as it was, and hovering a window button (its tooltip over the page) leaves the window as it
# was. With HALVIK_WM=none (no window manager) the full-screen step is left out.
#   tests/window/xsession.sh tests/window/strip_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert compare
new_test_folder
fixture_program=$(install_shell "$1" "$tmp/fixture")
demo=$(dirname "$1")/../share/halvik-crm
mkdir -p "$tmp/demo/bin" "$tmp/demo/share/halvik-crm"
cp "$1" "$tmp/demo/bin/halvik-crm"
cp "$demo/launcher.sh" "$demo/demo_crm.py" "$tmp/demo/share/halvik-crm/"
work=$tmp/run
data=$work/data
shots=${HALVIK_SCREENSHOTS:-$tmp}
wm=openbox
[ "${HALVIK_WM:-openbox}" = none ] && wm=none

# start LAYOUT PROGRAM: the program with the desktop's button layout LAYOUT, in a fresh run folder.
start() {
    rm -rf "$work"
    mkdir -p "$work/config/gtk-3.0"
    printf '[Settings]\ngtk-decoration-layout=%s\n' "$1" >"$work/config/gtk-3.0/settings.ini"
    start_shell "$2" "$work"
}

# band_report WHEN: the last report of the page's free band made WHEN (start, change) as
# "X Y WIDTH HEIGHT INNERWIDTH" (pixels, "px" dropped).
band_report() {
    sed -n "s/^GET \/band?at=$1&x=\([0-9.]*\)px&y=\([0-9.]*\)px&w=\([0-9.]*\)px&h=\([0-9.]*\)px&iw=\([0-9]*\) .*/\1 \2 \3 \4 \5/p" \
        "$data/requests.log" 2>/dev/null | tail -n 1 | grep .
}
# band_reports: how many reports the page has made.
band_reports() { grep -c '^GET /band?' "$data/requests.log" 2>/dev/null; }
# new_band_report COUNT: a report after the first COUNT, with values.
new_band_report() { [ "$(band_reports)" -gt "$1" ] && band_report '[a-z]*' >/dev/null; }

# page_key KEY: a click in the middle of the page, which gives the window the focus also with no window
# manager, then KEY.
page_key() {
    geometry=$(window_geometry) || return 1
    set -- $geometry "$1"
    xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1 sleep 0.3 key --clearmodifiers "$5"
}

# dark_at_right_end SHOT: share of dark pixels in the last 130 pixels of the strip.
dark_at_right_end() {
    width=$(identify -format '%w' "$1")
    dark_share "$1" "130x40+$((width - 140))+7"
}

# (1) Buttons on the right: drawn there, the band between the menus (from the left edge) and them; a
# new document has the band before its scripts run; a resize and full screen change it.
export HALVIK_BACKEND_MODE=band
start ":minimize,maximize,close" "$fixture_program"
wait_for 60 band_report '[a-z]*' >/dev/null || fail "right: the page never reported a band: $(cat "$data/requests.log" 2>/dev/null)"
unset HALVIK_BACKEND_MODE
id=$(shell_window) || fail "right: no window"
window_image "$id" "$tmp/right.png"
cp "$tmp/right.png" "$shots/strip-buttons-right.png"
awk -v dark="$(dark_at_right_end "$tmp/right.png")" 'BEGIN { exit !(dark > 0.01) }' ||
    fail "right: no buttons drawn at the strip's right end (dark share $(dark_at_right_end "$tmp/right.png"))"
count=$(band_reports)
page_key ctrl+r || fail "right: no window for Ctrl+R"
wait_for 20 new_band_report "$count" || fail "right: the reloaded page reported nothing"
set -- $(band_report start) || fail "right: the reloaded page found no band before its scripts: $(tail -n 3 "$data/requests.log")"
x=$1 y=$2 w=$3 h=$4 iw=$5
[ "$y" = 0 ] && [ "$h" = 44 ] || fail "right: band $*: not the strip's 44 pixels from the top"
right=$((iw - x - w))
[ "$x" -gt 100 ] && [ "$x" -lt 400 ] || fail "right: band $*: the menus should take 100 to 400 pixels at the left"
[ "$right" -gt 40 ] && [ "$right" -lt 200 ] || fail "right: band $*: three buttons should take 40 to 200 pixels at the right"
echo "right: buttons drawn at the right end; band x $x width $w height $h, $right pixels of buttons at the right"
count=$(band_reports)
set -- $(window_geometry)
xdotool windowsize "$id" $(($3 - 200)) "$4"
changed_by_resize() { new_band_report "$count" && [ "$(band_report change | cut -d' ' -f3)" = $((w - 200)) ]; }
wait_for 20 changed_by_resize || fail "right: after a resize 200 pixels narrower, band $(band_report change) (was $x 0 $w 44 $iw)"
echo "right: a resize 200 pixels narrower gave band $(band_report change)"
if [ "$wm" = openbox ]; then
    page_key F11 || fail "right: no window for F11"
    full_width() { set -- $(band_report change) && [ "$5" = 1600 ] && [ $(($1 + $3 + right)) = 1600 ] && [ "$4" = 44 ]; }
    wait_for 20 full_width || fail "right: in full screen, band $(band_report change)"
    echo "right: full screen gave band $(band_report change) (the strip stays)"
fi
stop_shell_checked right

# (2) Buttons on the left in the layout's order: nothing at the right end, the band from the menus after
# them to the strip's end.
export HALVIK_BACKEND_MODE=band
start "close,minimize,maximize:" "$fixture_program"
wait_for 60 band_report '[a-z]*' >/dev/null || fail "left: the page never reported a band"
unset HALVIK_BACKEND_MODE
window_image "$(shell_window)" "$tmp/left.png"
cp "$tmp/left.png" "$shots/strip-buttons-left.png"
set -- $(band_report '[a-z]*')
awk -v dark="$(dark_at_right_end "$tmp/left.png")" 'BEGIN { exit !(dark < 0.001) }' ||
    fail "left: something drawn at the strip's right end (dark share $(dark_at_right_end "$tmp/left.png"))"
[ $(($1 + $3)) = "$5" ] || fail "left: band $*: does not reach the strip's right end"
[ $(($1 - x)) -gt 40 ] || fail "left: band $*: starts less than 40 pixels later than with no buttons at the left ($x)"
echo "left: nothing at the right end; band $*"
stop_shell_checked left

# (3) The demo CRM, whose header shows its page's name in the band. A window button's hover and tooltip:
# the whole window as it was once the pointer has left. The menus: the page below the strip before a menu
# opens and after it closes.
start ":minimize,maximize,close" "$tmp/demo/bin/halvik-crm"
wait_for 60 demo_page_shown "$tmp/shot.png" || fail "menus: the demo CRM's page was not shown"
id=$(shell_window)
set -- $(window_geometry)
wx=$1 wy=$2 ww=$3 wh=$4
xdotool mousemove $((wx + ww - 60)) $((wy + wh - 60))
window_image "$id" "$tmp/whole-before.png"
xdotool mousemove $((wx + ww - 32)) $((wy + 27)) sleep 1.5 mousemove $((wx + ww - 60)) $((wy + wh - 60))
whole_back() { window_image "$id" "$tmp/whole-after.png" && same_image "$tmp/whole-before.png" "$tmp/whole-after.png"; }
if ! wait_for 5 whole_back; then
    cp "$tmp/whole-after.png" "$shots/strip-hover-after.png"
    fail "hover ($wm): the close button's hover left $(compare -metric AE "$tmp/whole-before.png" "$tmp/whole-after.png" null: 2>&1) pixels changed (strip-hover-after.png)"
fi
echo "hover ($wm): the close button's hover and tooltip left the window as it was"
# The page below the strip, in the window's own image.
page_part="$((ww - 20))x$((wh - 70))+10+60"
page_image() {
    window_image "$id" "$tmp/window.png"
    convert "$tmp/window.png" -crop "$page_part" +repage "$1"
}
# The titles: runs of dark columns in the strip's left 420 pixels of the window's image, 12 or more pixels apart; their middles.
page_image "$tmp/before.png"
# (From x 8: the window's own edge lies before.)
titles=$(convert "$tmp/window.png" -crop "412x16+8+17" +repage -colorspace gray -scale '412x1!' \
    -threshold 85% -negate txt:- | awk -F'[,:]' '/^[0-9]/ {
        dark = ($0 ~ /white|#FFFFFF|gray\(255\)/); x = $1 + 8
        if (dark) { if (start < 0 || x - last > 12) { if (start >= 0) print int((start + last) / 2); start = x } last = x }
    } BEGIN { start = -1 } END { if (start >= 0) print int((start + last) / 2) }')
[ "$(echo "$titles" | wc -l)" = 5 ] || fail "menus: expected five titles in the strip, found at x: $(echo $titles)"
pointer_to() { xdotool mousemove $((wx + $1)) $((wy + 27)); }
menu_open() { page_image "$tmp/open.png" && ! same_image "$tmp/before.png" "$tmp/open.png"; }
page_back() { page_image "$tmp/after.png" && same_image "$tmp/before.png" "$tmp/after.png"; }
# closed_as_before WHAT: the page must come back as it was before WHAT.
closed_as_before() {
    wait_for 5 page_back && return 0
    compare -metric AE "$tmp/before.png" "$tmp/after.png" "$shots/strip-menu-trace.png" 2>/dev/null
    cp "$tmp/after.png" "$shots/strip-menu-after.png"
    fail "menus ($wm): $1 left $(compare -metric AE "$tmp/before.png" "$tmp/after.png" null: 2>&1) pixels changed (strip-menu-trace.png)"
}
n=0
for title in $titles; do
    n=$((n + 1))
    pointer_to "$title"
    xdotool click 1
    wait_for 10 menu_open || fail "menus: menu $n did not open over the page"
    if [ "$n" = 3 ]; then
        xdotool mousemove $((wx + ww - 60)) $((wy + wh - 60)) click 1
        closed_as_before "menu $n closed by a click on the page"
    else
        xdotool key Escape
        closed_as_before "menu $n closed by Escape"
    fi
done
pointer_to "$(echo "$titles" | head -n 1)"
xdotool click 1
wait_for 10 menu_open || fail "menus: the first menu did not open for the slide"
for title in $titles; do
    pointer_to "$title"
    sleep 0.4
done
xdotool key Escape
closed_as_before "sliding along the five titles"
cp "$tmp/after.png" "$shots/strip-menus-closed-$wm.png"
echo "menus ($wm): five menus opened and closed, and a slide along them, left the page as it was"
stop_shell_checked menus
