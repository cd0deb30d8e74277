#!/bin/sh
# A page with unsaved edits (text typed into a field whose page asks before it is left) has its say, in
# the real program in the X session of xsession.sh. Reload, Home and Ctrl+Q each bring the page's
# question; Escape keeps the page with its text, the program and its backend. Leaving on Ctrl+Q goes on to
# the program's own question about the running backend, and Return there quits with 0. A page without
# edits quits after the program's own question only. Back from an edited page asks too.
#   tests/window/xsession.sh tests/window/unsaved_edits_test.sh PROGRAM [SCREENSHOT_FOLDER]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import compare
new_test_folder
shots=${2:-}
program=$(install_shell "$1" "$tmp/install")

# new_case NAME: the program started with a fresh folder and the page with a field that asks.
new_case() {
    work=$tmp/$1
    data=$work/data
    HALVIK_BACKEND_MODE=unsaved start_shell "$program" "$work"
    wait_for 30 shell_window >/dev/null || fail "$1: no window"
    main=$(shell_window)
    wait_for 30 grep -qs '^GET /loaded ' "$data/requests.log" || fail "$1: the page never loaded"
    backend=$(fixture_pid "$work/shell.log") || backend=$(fixture_pid "$data/app.log") ||
        fail "$1: no backend process named"
}
other_window() { dialog_window "$main"; }
no_other_window() { ! other_window >/dev/null; }
page_loads() { grep -c "^GET /loaded " "$data/requests.log"; }
loads_are() { [ "$(page_loads)" = "$1" ]; }

# type_text TEXT: types TEXT into the page's field; the page reports the field's whole value, EXPECTED.
type_text() {
    xdotool windowactivate --sync "$main" type --delay 60 "$1"
    wait_for 15 grep -qs "^GET /value?v=$2 " "$data/requests.log" || fail "the field does not hold $2"
}

# question NAME KEY...: KEY... in the main window must bring a question; its image is $work/NAME.png.
question() {
    name=$1
    shift
    xdotool windowactivate --sync "$main" key --clearmodifiers "$@"
    wait_for 15 other_window >/dev/null || fail "$name: no question after $*"
    window_image "$(other_window)" "$work/$name.png"
    [ -n "$shots" ] && cp "$work/$name.png" "$shots/unsaved-$name.png"
}

# stay NAME: Escape on the question keeps the page (no new load), the program and the backend.
stay() {
    xdotool key Escape
    wait_for 10 no_other_window || fail "$1: the question stayed after Escape"
    kill -0 "$SHELL_PID" 2>/dev/null || fail "$1: the program ended on Escape"
    process_gone "$backend" && fail "$1: the backend ended on Escape"
    [ "$(page_loads)" = "${loads:-1}" ] || fail "$1: the page was loaded again after Escape: $(cut -d" " -f1,2 "$data/requests.log" | tr "\n" " ") app.log: $(cat "$data/app.log")"
}

new_case edited
type_text draft draft
question reload F5
stay reload
type_text '!' 'draft!'
question home ctrl+shift+h
stay home
same_image "$work/reload.png" "$work/home.png" || fail "home: not the question Reload brought"
question quit ctrl+q
same_image "$work/reload.png" "$work/quit.png" || fail "quit: the first question is not the page's"
stay quit
type_text '?' 'draft!%3F'
echo "edited: Reload, Home and Ctrl+Q asked first; Escape kept the page, its text and the backend"

question leave ctrl+q
xdotool key Return
wait_for 10 no_other_window || fail "leave: the page's question stayed after Return"
wait_for 15 other_window >/dev/null || { [ -n "$shots" ] && import -window root "$shots/unsaved-missing.png"; fail "leave: no question about the running backend followed: windows $(visible_windows "$SHELL_PID" | tr "\n" " ")"; }
window_image "$(other_window)" "$work/children.png"
same_image "$work/leave.png" "$work/children.png" && fail "leave: the same question came twice"
process_gone "$backend" && fail "leave: the backend was stopped before the program's own question"
grep -q "no answer to closing" "$data/app.log" && fail "leave: the page's agreement never came: $(cat "$data/app.log")"
xdotool key Return
expect_exit_zero 20 "leave"
wait_for 10 process_gone "$backend" || fail "leave: the backend outlived the program"
echo "edited: leaving went on to the program's own question; Return quit with 0"

new_case clean
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+q
wait_for 15 other_window >/dev/null || fail "clean: no question about the running backend"
xdotool key Return
expect_exit_zero 20 "clean"
echo "clean: one question, the program's own; Return quit with 0"

new_case back
xdotool windowactivate --sync "$main" key --clearmodifiers Tab Return
wait_for 15 grep -qs '^GET /?next ' "$data/requests.log" || fail "back: the link was not followed"
loads=2
wait_for 15 loads_are "$loads" || fail "back: the second page never loaded"
type_text x x
question back alt+Left
same_image "$work/back.png" "$tmp/edited/reload.png" || fail "back: not the page's question"
stay back
stop_shell_checked back
echo "back: Back from an edited page asked first; Escape kept it"
