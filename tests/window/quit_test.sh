#!/bin/sh
# Quitting and hiding the real program, with keys, in the X session of xsession.sh. With a backend it
# started still running, Ctrl+Q asks first: Escape keeps everything running, Return stops the backend (one
# that ignores SIGTERM too) and the program ends with 0; the question follows ui_language as it is at that
# moment. After Return, and on SIGTERM, the window leaves the screen while that backend still runs out
# the grace, not when the program ends. With no child running (the backend exited, or a server was already on the port) Ctrl+Q quits at
# once with 0 and no question. Ctrl+W hides the window, a second start brings it back, and the program
# and its backend go on running meanwhile.
#   tests/window/xsession.sh tests/window/quit_test.sh PROGRAM [SCREENSHOT_FOLDER]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import compare
tmp=$(mktemp -d)
shots=${2:-}
server=
cleanup() {
    [ -n "$SHELL_PID" ] && kill -KILL "$SHELL_PID" 2>/dev/null
    [ -n "$server" ] && kill -KILL "$server" 2>/dev/null
    for pid in $(processes_in "$tmp/ask/data") $(processes_in "$tmp/sigterm/data") $(processes_in "$tmp/hide/data"); do
        kill -KILL "$pid"
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
program=$(install_shell "$1" "$tmp/install")
CRM_PORT=$(free_port)
export CRM_PORT

# new_case NAME MODE: the program started with a fresh folder and the fixture backend in MODE.
new_case() {
    work=$tmp/$1
    data=$work/data
    HALVIK_BACKEND_MODE=$2 start_shell "$program" "$work"
    wait_for 30 shell_window >/dev/null || fail "$1: no window"
    main=$(shell_window)
}

# other_window: prints a visible window of the program other than its main window (the dialog).
other_window() { dialog_window "$main"; }
no_other_window() { ! other_window >/dev/null; }
no_window() { ! shell_window >/dev/null; }
# focused WINDOW: WINDOW has the keyboard focus.
focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# ask_quit LABEL: Ctrl+Q in the main window; the question must show and have the focus. Sets DIALOG.
ask_quit() {
    xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+q
    wait_for 15 other_window >/dev/null || fail "$1: no question after Ctrl+Q"
    dialog=$(other_window)
    wait_for 10 focused "$dialog" || fail "$1: the question does not have the focus"
}

# shoot_dialog NAME: an image of the question alone, $work/NAME.png (copied to the screenshot folder).
shoot_dialog() {
    window_image "$dialog" "$work/$1.png"
    [ -n "$shots" ] && cp "$work/$1.png" "$shots/quit-dialog-$1.png"
}

# (a) A backend the program started, which ignores SIGTERM.
new_case ask ignore-term
wait_for 30 grep -qs '^GET /loaded ' "$data/requests.log" || fail "ask: the backend's page never loaded"
backend=$(fixture_pid "$data/app.log") || fail "ask: app.log names no backend"
# The question in the language of each moment: Russian, English once ui_language says en, Russian again.
for language in ru en ru-again; do
    case $language in en) echo en >"$data/ui_language" ;; *) rm -f "$data/ui_language" ;; esac
    ask_quit "ask ($language)"
    shoot_dialog "$language"
    xdotool key Escape
    wait_for 10 no_other_window || fail "ask ($language): the question stayed after Escape"
    kill -0 "$SHELL_PID" 2>/dev/null || fail "ask ($language): the program ended on Escape"
    process_gone "$backend" && fail "ask ($language): the backend ended on Escape"
done
same_image "$work/ru.png" "$work/ru-again.png" || fail "ask: the Russian question differs between two asks"
same_image "$work/ru.png" "$work/en.png" && fail "ask: the question did not change with ui_language en"
echo "ask: Escape kept program and backend; the question followed ui_language"

# gone_first LABEL: the window leaves the screen while the backend, which ignores SIGTERM and ends only
# by the SIGKILL at the end of the 3-second grace, still runs; then the program ends with 0, the backend
# with it.
gone_first() {
    asked=$(date +%s.%N)
    wait_for 10 no_window || fail "$1: the window stayed on screen"
    echo "$1: the window left the screen after $(seconds_since "$asked") s"
    process_gone "$backend" && fail "$1: the window left only after the backend had been killed"
    kill -0 "$SHELL_PID" 2>/dev/null || fail "$1: the window left only with the program"
    expect_exit_zero 20 "$1"
    process_gone "$backend" || fail "$1: the backend $backend outlived the program"
}
ask_quit "ask (Return)"
xdotool key Return
gone_first "ask (Return)"
echo "ask: Return hid the window at once, then stopped the backend; status 0"
new_case sigterm ignore-term
wait_for 30 grep -qs '^GET /loaded ' "$data/requests.log" || fail "sigterm: the backend's page never loaded"
backend=$(fixture_pid "$data/app.log") || fail "sigterm: app.log names no backend"
kill -TERM "$SHELL_PID"
gone_first sigterm
echo "sigterm: the window left at once, then the backend was stopped; status 0"

# (b) No child running: Ctrl+Q quits at once, with no question.
# gone_unasked: the program has ended; a question seen on the way ends the test.
gone_unasked() {
    other_window >/dev/null && fail "$1: a question came although no child ran"
    process_gone "$SHELL_PID"
}
for case in exited running; do
    if [ "$case" = running ]; then
        mkdir -p "$tmp/server"
        CRM_DATA_DIR="$tmp/server" "$here/../fixtures/backend.sh" >"$tmp/server/out" 2>&1 &
        server=$!
        wait_for 20 grep -qs listening "$tmp/server/out" || fail "running: the server did not listen"
        new_case running ready
        wait_for 30 grep -qs '^GET /loaded ' "$tmp/server/requests.log" || fail "running: the server's page never loaded"
    else
        new_case exited exit
        wait_for 30 grep -qs 'mode exit' "$data/app.log" || fail "exited: the backend never ran"
        wait_for 10 process_gone "$(fixture_pid "$data/app.log")" || fail "exited: the backend still runs"
    fi
    xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+q
    wait_for 20 gone_unasked "$case" || fail "$case: the program still runs after Ctrl+Q"
    wait "$SHELL_PID"
    status=$?
    SHELL_PID=
    [ "$status" -eq 0 ] || fail "$case: the program exited with $status after Ctrl+Q"
    echo "$case: Ctrl+Q with no child running quit at once with 0, no question"
done
kill -0 "$server" 2>/dev/null || fail "running: the program ended the server it had not started"
kill "$server"
wait "$server"
server=

# (c) Ctrl+W hides the window; a second start shows it again; nothing stops meanwhile.
new_case hide ready
wait_for 30 grep -qs '^GET /loaded ' "$data/requests.log" || fail "hide: the backend's page never loaded"
backend=$(fixture_pid "$data/app.log") || fail "hide: app.log names no backend"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+w
wait_for 10 no_window || fail "hide: the window still shows after Ctrl+W"
CRM_DATA_DIR="$data" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/xdg-data" XDG_CACHE_HOME="$work/xdg-cache" XDG_STATE_HOME="$work/xdg-state" \
    timeout 20 "$program" >>"$work/shell.log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "hide: the second start exited with $status"
wait_for 10 shell_window >/dev/null || fail "hide: the second start did not bring the window back"
[ "$(shell_window)" = "$main" ] || fail "hide: a different window came back"
process_gone "$backend" && fail "hide: the backend ended while the window was hidden"
[ "$(processes_in "$data")" = "$backend" ] || fail "hide: processes in the data directory: $(processes_in "$data")"
stop_shell_checked hide
echo "hide: Ctrl+W hid the window, a second start showed it; program and backend ran on"
