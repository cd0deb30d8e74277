#!/bin/sh
# The page's keys in the real program, with real key presses in the X session of xsession.sh, on the
# fixture's key page (tests/fixtures/backend.sh, mode keys), which reports each keydown and its field's
# value to the backend, numbered by page load. Typed text in the field and Ctrl+Z: the page sees the key and
# it undoes one step. Ctrl+R the page leaves reloads; Ctrl+R the page keeps reloads nothing. Ctrl+Q, even
# kept by the page, asks to quit, once; Escape keeps the program, Return ends it with 0.
#   tests/window/xsession.sh tests/window/keys_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"

pages_served() { grep -c '^GET / .*HalvikCRMApp' "$requests"; }
type_text() { xdotool type --delay 40 "$1"; }

HALVIK_BACKEND_MODE=keys start_shell "$program" "$work"
expect "/loaded?n=1" start
main=$(shell_window) || fail "no window"

# Typed text, a caret move (which ends an undo step), more text; Ctrl+Z reaches the page and undoes one
# step, not two. Ctrl+G (no menu's key) is the barrier: it reaches the page after the undo has run.
press Left || fail "no window to type in"
type_text one
press Left Right
type_text two
wait_for 20 value_is onetwo || fail "typing: the field holds '$(last_value)', not onetwo"
press ctrl+z
expect "/key?k=ctrl%2Bz&n=1" "Ctrl+Z"
wait_for 20 value_is one || fail "Ctrl+Z: the field holds '$(last_value)', not one"
press ctrl+g
expect "/key?k=ctrl%2Bg&n=1" "barrier after Ctrl+Z"
value_is one || fail "Ctrl+Z: the field holds '$(last_value)' after the barrier: undone twice?"
echo "Ctrl+Z: reached the page and undid one step in the field"

# Ctrl+R the page leaves reloads; the page served next keeps Ctrl+R and Ctrl+Q.
echo "ctrl+r ctrl+q" >"$data/keep"
press ctrl+r
expect "/key?k=ctrl%2Br&n=1" "Ctrl+R left"
expect "/loaded?n=2" "Ctrl+R left"
echo "Ctrl+R left by the page: reached it and reloaded"

# Ctrl+R kept: no reload. F5, left, is the barrier: it reloads after the kept Ctrl+R has been answered,
# so any reload of Ctrl+R would have asked for a page before it.
press ctrl+r
expect "/key?k=ctrl%2Br&kept=1&n=2" "Ctrl+R kept"
press F5
expect "/key?k=f5&n=2" "F5 after Ctrl+R kept"
expect "/loaded?n=3" "F5 after Ctrl+R kept"
[ "$(pages_served)" -eq 3 ] || fail "Ctrl+R kept: $(pages_served) pages served, not 3: $(cat "$requests")"
echo "Ctrl+R kept by the page: reached it, reloaded nothing"

# Ctrl+Q kept by the page still asks, once.
other_window() { dialog_window "$main"; }
no_other_window() { ! other_window >/dev/null; }
press ctrl+q
expect "/key?k=ctrl%2Bq&kept=1&n=3" "Ctrl+Q"
wait_for 20 other_window >/dev/null || fail "Ctrl+Q: no question although the page only kept the key"
dialog=$(other_window)
xdotool windowactivate --sync "$dialog" key Escape
wait_for 10 no_other_window || fail "Ctrl+Q: the question stayed after Escape"
press ctrl+g
expect "/key?k=ctrl%2Bg&n=3" "barrier after the question"
no_other_window || fail "Ctrl+Q: a second question came after the first"
kill -0 "$SHELL_PID" 2>/dev/null || fail "Ctrl+Q: the program ended on Escape"
press ctrl+q
wait_for 20 other_window >/dev/null || fail "Ctrl+Q again: no question"
xdotool windowactivate --sync "$(other_window)" key Return
expect_exit_zero 20 "Ctrl+Q, after Return"
echo "Ctrl+Q kept by the page: asked once; Escape kept the program, Return ended it with 0"
