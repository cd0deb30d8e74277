#!/bin/sh
# Pop-up windows at the edges where work is lost, in the real program (tests/fixtures/backend.sh, mode
# drafts) in the X session of xsession.sh, with real clicks and keys:
# - skip: a picker with nothing to lose, then a note with a draft; Ctrl+Q asks the note's question (the
#   picker, agreeing, closes), and Escape keeps the note with its draft and the program running.
# - crash: a note with a draft whose process ends while its question is open: its window goes, and Ctrl+Q
#   still brings the program's own question (Return ends it with 0).
# - spinner: pop-ups that retitle themselves every millisecond, closed by the user: the program keeps
#   running (under the sanitizers, a call into a freed pop-up would end it) and ends with 0 on SIGTERM.
# - invoice: a document written into an empty pop-up shows in a window of its own, with the print dialog
#   its page asked for over it, and is titled as written once the page's print() has returned; closed and
#   asked again, more times than pop-ups may wait, window.open never gives null.
#   tests/window/xsession.sh tests/window/drafts_test.sh PROGRAM
# With HALVIK_SCREENSHOTS set, the invoice over the CRM window is kept there as invoice.png.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool wmctrl import compare convert
new_test_folder
program=$(install_shell "$1" "$tmp/install")

# click N: clicks the Nth big link of the main page (see link_boxes in the fixture).
click() { xdotool mousemove --window "$main" $((150 + 250 * $1)) 175 click 1; }
windows() { visible_windows "$SHELL_PID" | sort; }
# titles: the program's visible windows with their titles, for failure messages.
titles() { for id in $(windows); do printf '%s "%s" ' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"; done; }
# window_titled TITLE: prints the program's visible window titled TITLE (a grep pattern for the whole title).
window_titled() {
    for id in $(visible_windows "$SHELL_PID"); do
        xdotool getwindowname "$id" 2>/dev/null | grep -qx "$1" && echo "$id" && return 0
    done
    return 1
}
# new_window BEFORE: prints a visible window of the program not in the list BEFORE.
new_window() { windows | grep -vxF "$1" | head -n 1 | grep .; }
no_new_window() { ! new_window "$1" >/dev/null; }
requests() { grep -c "^GET $1 " "$data/requests.log"; }
requests_are() { [ "$(requests "$1")" -eq "$2" ]; }
# open_popup N NAME [TITLE]: opens the Nth link's pop-up and prints its window once its page has shown
# (titled TITLE, by default "Drafts NAME").
open_popup() {
    shown=$(requests "/shown/$2")
    click "$1"
    wait_for 20 requests_are "/shown/$2" $((shown + 1)) || fail "$2: its page did not show"
    wait_for 20 window_titled "${3:-Drafts $2}" || fail "$2: no window of its own: $(windows | tr '\n' ' ')"
}
new_case() {
    work=$tmp/run/$1
    data=$work/data
    HALVIK_BACKEND_MODE=drafts start_shell "$program" "$work"
    wait_for 30 grep -qs '^GET /shown/main ' "$data/requests.log" || fail "$1: the page never showed"
    main=$(shell_window) || fail "$1: no window"
}

new_case skip
picker=$(open_popup 0 picker) || exit 1
note=$(open_popup 1 note) || exit 1
xdotool windowactivate --sync "$note" type --delay 60 "Draft"
wait_for 15 grep -qs '^GET /note?v=Draft ' "$data/requests.log" || fail "skip: the draft was not typed"
# The note's own question, as Reload in it brings it.
before=$(windows)
xdotool key --clearmodifiers F5
wait_for 15 new_window "$before" >/dev/null || fail "skip: Reload in the note asked nothing"
window_image "$(new_window "$before")" "$work/note.png"
xdotool key Escape
wait_for 10 no_new_window "$before" || fail "skip: the note's question stayed after Escape"
before=$(windows)
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+q
wait_for 15 new_window "$before" >/dev/null || fail "skip: no question after Ctrl+Q"
window_image "$(new_window "$before")" "$work/quit.png"
# Its words, above the buttons (which of them has the focus differs).
convert "$work/note.png" -crop x60+0+0 +repage "$work/note-words.png"
convert "$work/quit.png" -crop x60+0+0 +repage "$work/quit-words.png"
same_image "$work/note-words.png" "$work/quit-words.png" || {
    [ -n "${HALVIK_SCREENSHOTS:-}" ] && cp "$work/note.png" "$work/quit.png" "$HALVIK_SCREENSHOTS/"
    fail "skip: Ctrl+Q did not bring the note's question first ($(windows | wc -l) windows)"
}
xdotool key Escape
wait_for 10 no_new_window "$before" || fail "skip: the question stayed after Escape"
kill -0 "$SHELL_PID" 2>/dev/null || fail "skip: the program ended"
window_titled "Drafts note" >/dev/null || fail "skip: the note closed"
requests_are /shown/note 1 || fail "skip: the note was loaded again"
window_titled "Drafts picker" >/dev/null && fail "skip: the picker, which agreed, is still open"
stop_shell_checked skip
echo "skip: the picker agreed and closed, the note with its draft was asked all the same; Escape kept it"

new_case crash
note=$(open_popup 1 note) || exit 1
xdotool windowactivate --sync "$note" type --delay 60 "Draft"
wait_for 15 grep -qs '^GET /note?v=Draft ' "$data/requests.log" || fail "crash: the draft was not typed"
before=$(windows)
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+q
wait_for 15 new_window "$before" >/dev/null || fail "crash: no question after Ctrl+Q"
# The process showing the pages ends while the note's question is open: the note's window goes.
for pid in $(web_processes "$SHELL_PID"); do kill -KILL "$pid"; done
wait_for 15 eval '! window_titled "Drafts note" >/dev/null' || fail "crash: the note's window stayed"
# Whatever questions are open are put away; a new Ctrl+Q must get its answer as on the first day.
for _ in 1 2 3; do
    new_window "$before" >/dev/null || break
    xdotool windowactivate --sync "$(new_window "$before")" key Escape
    sleep 1
done
no_new_window "$before" || fail "crash: questions stayed open: $(titles)"
kill -0 "$SHELL_PID" 2>/dev/null || fail "crash: the program ended"
before=$(windows)
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+q
wait_for 15 new_window "$before" >/dev/null || fail "crash: Ctrl+Q does nothing since the note closed while asked"
xdotool key Return
expect_exit_zero 20 crash
echo "crash: the note's process ended while it was asked; the quit went on and a new Ctrl+Q quit with 0"

new_case spinner
for round in 1 2 3; do
    spinner=$(open_popup 2 spinner 'Spinner [0-9]*')  || exit 1
    wmctrl -i -c "$spinner"
    wait_for 10 eval '! visible_windows "$SHELL_PID" | grep -qx "$spinner"' || fail "spinner: it did not close"
    sleep 1
    kill -0 "$SHELL_PID" 2>/dev/null || fail "spinner: the program ended after closing the pop-up ($round)"
done
stop_shell_checked spinner
echo "spinner: three pop-ups closed while they retitled themselves; the program ran on and ended with 0"

new_case invoice
for round in 1 2 3 4 5 6; do
    before=$(windows)
    printed=$(requests /printed)
    click 3
    wait_for 15 requests_are "/written?w=1" "$round" ||
        fail "invoice $round: window.open gave no window: $(grep '^GET /written' "$data/requests.log" | tr '\n' ' ')"
    # The print dialog the page asked for, over a window of the invoice's own; the page waits in print()
    # until it closes.
    wait_for 20 window_titled Print >/dev/null || fail "invoice $round: no print dialog: $(titles)"
    [ "$(windows | grep -vxF "$before" | wc -l)" -eq 2 ] || fail "invoice $round: not in a window of its own: $(titles)"
    xdotool windowactivate --sync "$(window_titled Print)" key Escape
    wait_for 15 requests_are /printed $((printed + 1)) || fail "invoice $round: the page's print() never returned"
    wait_for 20 window_titled "Invoice 42" >/dev/null || fail "invoice $round: the window is not the invoice's: $(titles)"
    invoice=$(window_titled "Invoice 42")
    if [ "$round" -eq 1 ] && [ -n "${HALVIK_SCREENSHOTS:-}" ]; then
        sleep 1
        import -window root "$HALVIK_SCREENSHOTS/invoice.png"
    fi
    wmctrl -i -c "$invoice"
    wait_for 10 no_new_window "$before" || fail "invoice $round: windows left: $(titles)"
done
stop_shell_checked invoice
echo "invoice: six written invoices each in a window of their own with the print dialog; none refused"
