#!/bin/sh
# The band under the window's top strip, in the real program with real clicks (fixture mode topbar). A
# page with its own navigation bar at the very top gets the solid strip above it, and every control of
# that bar takes its clicks (the menu toggle under the first menu, the search box, a link, the logout
# button under the close button); a page that pads its header by the band's properties, as the demo CRM
# does, gets the see-through strip, its header showing through; a control that page's script puts under
# the strip later turns the strip solid, and taking it away turns it see-through again. In both modes the
# page gets F10 first and then F10 opens the first menu.
#   tests/window/xsession.sh tests/window/band_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert compare
new_test_folder
program=$(install_shell "$1" "$tmp/fixture")
work=$tmp/run
requests=$work/data/requests.log
shots=${HALVIK_SCREENSHOTS:-$tmp}

# layout PAGE: the page's latest report of its layout, as "N WIDTH HEIGHT BAND".
layout() {
    sed -n "s/^GET \/layout?at=$1&n=\([0-9]*\)&w=\([0-9]*\)&h=\([0-9]*\)&band=\([0-9a-z]*\) .*/\1 \2 \3 \4/p" \
        "$requests" 2>/dev/null | sort -n | tail -n 1 | grep .
}
# strip_is solid|see-through PAGE: the page lies below the strip (44 pixels less high, no band's
# properties) or under it (the window's whole content, the band 44 pixels high).
strip_is() {
    now=$(layout "$2") || return 1
    set -- "$1" $now
    case $1 in
        solid) [ "$4" = $((content_height - 44)) ] && [ "$5" = none ] ;;
        see-through) [ "$4" = "$content_height" ] && [ "$5" = 44px ] ;;
    esac
}
# click_at X Y: a click at X,Y of the window's content.
click_at() { xdotool mousemove $((wx + edge + $1)) $((wy + edge + $2)) click 1; }
count() { grep -c "^GET $1 " "$requests"; }
# menu_opens_on_f10 LABEL: with the page focused, F10 reaches the page and then opens the first menu over
# it; Escape closes it.
menu_opens_on_f10() {
    keys=$(count '/key?k=f10')
    window_image "$id" "$tmp/before-f10.png"
    xdotool key F10
    wait_for 20 eval '[ "$(count "/key?k=f10")" -gt "$keys" ]' || fail "$1: F10 did not reach the page first"
    opened() {
        window_image "$id" "$tmp/f10.png"
        convert "$tmp/f10.png" -crop 200x150+$((edge + 8))+$((edge + 50)) +repage "$tmp/f10-part.png"
        convert "$tmp/before-f10.png" -crop 200x150+$((edge + 8))+$((edge + 50)) +repage "$tmp/before-part.png"
        ! same_image "$tmp/f10-part.png" "$tmp/before-part.png"
    }
    wait_for 10 opened || fail "$1: F10 opened no menu below the first title"
    cp "$tmp/f10.png" "$shots/band-f10-$1.png"
    xdotool key Escape
    # A click while the menu is still open would only close it.
    wait_for 10 eval '! opened' || fail "$1: Escape left the menu open"
    echo "$1: F10 reached the page, then opened the first menu"
}

export HALVIK_BACKEND_MODE=topbar
start_shell "$program" "$work"
wait_for 60 layout top >/dev/null || fail "the top bar page never reported its layout"
unset HALVIK_BACKEND_MODE
id=$(shell_window) || fail "no window"
set -- $(window_geometry)
wx=$1 wy=$2 ww=$3 wh=$4
set -- $(layout top)
edge=$(((ww - $2) / 2))  # the window's own border around its content
content_height=$((wh - 2 * edge))

# (1) The web app's own bar: the strip turns solid above it, in the window's colour.
wait_for 20 strip_is solid top || fail "top bar: the strip did not turn solid: $(layout top) (content $content_height high)"
window_image "$id" "$tmp/top.png"
cp "$tmp/top.png" "$shots/band-top-bar.png"
strip_colour=$(pixel "$tmp/top.png" $((edge + 700)) $((edge + 22)))
bar_colour=$(pixel "$tmp/top.png" $((edge + 700)) $((edge + 44 + 22)))
[ "$bar_colour" = 203050 ] || fail "top bar: the page's bar is not right below the strip ($bar_colour; band-top-bar.png)"
[ "$strip_colour" != 203050 ] && [ "$(pixel "$tmp/top.png" $((edge + 700)) $((edge + 4)))" = "$strip_colour" ] ||
    fail "top bar: the strip is not one solid colour over the page ($strip_colour; band-top-bar.png)"
echo "top bar: the strip stands solid ($strip_colour) above the page's bar"
# Each control under a strip widget takes its click: the toggle (first menu), the search box (menus and
# the free band), the link and the logout button (window buttons).
iw=$(layout top | cut -d' ' -f2)
click_at 28 66
expect '/clicked?what=toggle' "top bar: the menu toggle"
click_at 330 66
xdotool sleep 0.3 type abc
expect '/typed?v=abc' "top bar: typing into the search box"
click_at $((iw - 165)) 66
expect '/clicked?what=prefs' "top bar: the preferences link"
click_at $((iw - 28)) 66
expect '/clicked?what=logout' "top bar: the logout button"
shell_window >/dev/null || fail "top bar: the click on the logout button hid the window"
echo "top bar: the toggle, the search box, the link and the logout button took their clicks"
click_at 600 500
menu_opens_on_f10 solid

# (2) A page padded by the band's properties: the strip turns see-through again, the page's header showing
# through it between the menus and the buttons.
click_at 150 $((44 + 195))
wait_for 20 strip_is see-through padded || fail "padded: the strip did not turn see-through: $(layout padded)"
header_shown() {
    window_image "$id" "$tmp/padded.png"
    [ "$(pixel "$tmp/padded.png" $((edge + iw / 2 + 250)) $((edge + 8)))" = CFE8CF ]
}
wait_for 10 header_shown || {
    cp "$tmp/padded.png" "$shots/band-padded.png"
    fail "padded: the header does not show through the strip ($(pixel "$tmp/padded.png" $((edge + iw / 2 + 250)) $((edge + 8))); band-padded.png)"
}
cp "$tmp/padded.png" "$shots/band-padded.png"
echo "padded: the strip is see-through, the page's header shows through it"
click_at 600 600
menu_opens_on_f10 see-through

# (3) The page's script puts a button under the window's last button: solid, and the button takes its
# click; taken away again: see-through.
click_at 150 375
wait_for 20 strip_is solid padded || fail "added: the strip did not turn solid: $(layout padded)"
click_at $((iw - 28)) $((44 + 22))
expect '/clicked?what=added' "added: the page's new button"
shell_window >/dev/null || fail "added: the click on the page's new button hid the window"
click_at 400 $((44 + 375))
expect '/clicked?what=remove' "removed: the remove box"
wait_for 20 strip_is see-through padded || fail "removed: the strip did not turn see-through again: $(layout padded)"
echo "added and removed: a button put under the strip turned it solid and took its click; without it, see-through"
stop_shell_checked band
