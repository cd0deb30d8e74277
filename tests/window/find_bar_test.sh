#!/bin/sh
# The find bar in the real program, with real keys in the X session of xsession.sh, on the fixture's key
# page (tests/fixtures/backend.sh, mode keys), which reports each keydown and its field's value: Ctrl+F the
# page leaves opens the bar, whose field then takes the typing (the page sees none of it); Escape closes it
# and the typing lands in the page's field again, also after a find that matched (Escape or the close
# button); the field and buttons have names in the interface language for screen readers; Ctrl+F the page
# keeps is the page's alone. Then, on the fixture's site (mode site), the address of the link under the
# pointer shows at the bottom left and goes with the pointer. Images of the bar in Russian and English
# and of a hovered foreign link are left in $HALVIK_SCREENSHOTS when set.
#   tests/window/xsession.sh tests/window/find_bar_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert compare
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"

type_text() { xdotool type --delay 40 "$1"; }
keep_image() { [ -n "${HALVIK_SCREENSHOTS:-}" ] && cp "$1" "$HALVIK_SCREENSHOTS/$2"; return 0; }
# bar_shown SHOT: an image of the window in SHOT, with the bar's dark count or typed text in its place at
# the top right, under the strip.
bar_shown() {
    window_image "$(shell_window)" "$1" || return 1
    set -- "$1" $(window_geometry)
    [ "$(dark_share "$1" "420x40+$(($4 - 440))+50")" != 0 ]
}

for language in ru en; do
    [ "$language" = en ] && printf en >"$data/ui_language"
    HALVIK_BACKEND_MODE=keys start_shell "$program" "$work"
    expect "/loaded?n=1" "$language: start"

    # The page leaves Ctrl+F: the bar opens and takes what is typed, the page's field gets none of it.
    type_text one
    wait_for 20 value_is one || fail "$language: the page's field holds '$(last_value)', not one"
    press ctrl+f || fail "$language: no window"
    expect "/key?k=ctrl%2Bf&n=1" "$language: the page did not see Ctrl+F first"
    # Not a word of the page: a match found would be selected, and typing in the page would replace it.
    type_text xyz
    wait_for 20 bar_shown "$tmp/bar.png" || fail "$language: no find bar with text at the top right"
    keep_image "$tmp/bar.png" "find-bar-$language.png"
    # A screen reader hears the field and the buttons by their names in the interface language.
    if [ "$language" = ru ]; then
        set -- "text: Найти на странице" "push button: Предыдущее совпадение (Shift+Enter)" \
            "push button: Следующее совпадение (Enter)" "push button: Закрыть (Escape)"
    else
        set -- "text: Find in page" "push button: Previous match (Shift+Enter)" "push button: Next match (Enter)" \
            "push button: Close (Escape)"
    fi
    "$here/accessible.py" names "$SHELL_PID" >"$tmp/names" || fail "$language: the program is not on the accessibility bus"
    for name in "$@"; do
        grep -qxF "$name" "$tmp/names" || fail "$language: no \"$name\" for a screen reader: $(grep -A6 '^text' "$tmp/names")"
    done
    sleep 1
    value_is one || fail "$language: typing in the bar reached the page: '$(last_value)'"

    # Escape: the bar goes, the page has the keys again.
    press Escape
    type_text two
    wait_for 20 value_is onetwo || fail "$language: after Escape the page's field holds '$(last_value)'"
    bar_shown "$tmp/closed.png" && fail "$language: the bar is still there after Escape"
    stop_shell_checked "$language: stop"
    rm -f "$requests"
done
echo "find bar: Ctrl+F opens it in either language, named for a screen reader, it takes the typing, Escape gives the page its keys back"

# A find that matched selects the match in the page; still, Escape and the bar's close button give the
# typing back to the field that had the focus, as in a browser.
# shown NAME: the bar's count, as a screen reader reads it, says NAME.
shown() { "$here/accessible.py" names "$SHELL_PID" | grep -qx "label: $1"; }
HALVIK_BACKEND_MODE=keys start_shell "$program" "$work"
expect "/loaded?n=1" "matched: start"
type_text one
wait_for 20 value_is one || fail "matched: the page's field holds '$(last_value)', not one"
press ctrl+f || fail "matched: no window"
type_text invoice
wait_for 20 shown "1 of 1" || fail "matched: the bar does not count the page's one Invoice"
press Escape
type_text two
wait_for 20 value_is onetwo || fail "matched: after Escape the page's field holds '$(last_value)', not onetwo"
press ctrl+f
type_text ann
wait_for 20 shown "1 of 1" || fail "matched: the bar does not count the page's one Ann"
close_button=$("$here/accessible.py" where "$SHELL_PID" "push button" "Close (Escape)") ||
    fail "matched: no close button named for a screen reader: $("$here/accessible.py" names "$SHELL_PID" | grep button)"
xdotool mousemove $close_button click 1
type_text six
wait_for 20 value_is onetwosix || fail "matched: after the close button the page's field holds '$(last_value)'"
stop_shell_checked "matched: stop"
rm -f "$requests"
echo "find bar: after a find that matched, Escape and the close button give the page's field its keys back"

# A page that keeps Ctrl+F has it alone: no bar, and the typing stays the page's.
printf 'ctrl+f' >"$data/keep"
HALVIK_BACKEND_MODE=keys start_shell "$program" "$work"
expect "/loaded?n=1" "kept: start"
press ctrl+f || fail "kept: no window"
expect "/key?k=ctrl%2Bf&kept=1&n=1" "kept: the page did not keep Ctrl+F"
type_text abc
wait_for 20 value_is abc || fail "kept: the page's field holds '$(last_value)', not abc"
stop_shell_checked "kept: stop"
rm -f "$requests" "$data/keep"
echo "find bar: a page that keeps Ctrl+F keeps it, no bar opens"

# The link under the pointer: its address at the bottom left, gone once the pointer leaves it.
# link_shown SHOT: dark text of the address at the window's bottom left corner.
link_shown() {
    window_image "$(shell_window)" "$1" || return 1
    set -- "$1" $(window_geometry)
    [ "$(dark_share "$1" "300x16+10+$(($5 - 22))")" != 0 ]
}
HALVIK_BACKEND_MODE=site start_shell "$program" "$work"
wait_for 30 grep -qs '^GET /shown/?' "$requests" || fail "site: the page did not show"
id=$(shell_window) || fail "site: no window"
xdotool mousemove --window "$id" 400 175
wait_for 20 link_shown "$tmp/link.png" || fail "site: no address at the bottom left over the outside link"
keep_image "$tmp/link.png" "link-target.png"
xdotool mousemove --window "$id" 600 500
link_gone() { ! link_shown "$tmp/none.png"; }
wait_for 20 link_gone || fail "site: the address stayed after the pointer left the link"
echo "link target: the address shows over a link and goes with the pointer"

# The bar over the CRM's links with matches highlighted, for the eye.
press ctrl+f || fail "site: no window"
type_text o
wait_for 20 bar_shown "$tmp/matches.png" || fail "site: no find bar"
sleep 1
window_image "$(shell_window)" "$tmp/matches.png"
keep_image "$tmp/matches.png" "find-matches.png"
stop_shell_checked "site: stop"
