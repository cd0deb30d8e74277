#!/bin/sh
# The real program with the fixture's linked site (tests/fixtures/backend.sh, mode site) in the X session
# of xsession.sh: a killed web process brings back the page the user was on by itself (the backend sees it
# shown again, with the window's title and colour), with its history (Alt+Left shows the page before) and
# one line in app.log; a second kill within a minute shows the not-responding page. SIGKILL of the program,
# then a start: the last page shows again once the backend answers, with its history; a SIGTERM, then a
# start: the home page. The last page's file is private and lies in the state folder.
#   tests/window/xsession.sh tests/window/revive_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool import convert
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
requests=$data/requests.log
shot=$work/shot.png
CRM_PORT=$(free_port)
export CRM_PORT XDG_STATE_HOME="$tmp/state"
state=$XDG_STATE_HOME/halvik-crm/last-page

home=CFE8CF page2=F5D28C
click_same_link() {
    id=$(shell_window) || fail "no window to click in"
    xdotool mousemove --window "$id" 150 175 click 1
}
title_is() { id=$(shell_window) && [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; }
# expect_page PAGE COLOUR LABEL: PAGE shows in the window (once more than $before) with COLOUR and its title.
expect_page() {
    wait_for 30 shown_again "$1" "$before" || fail "$3: the window did not show $1: $(tail -n 5 "$requests")"
    wait_for 15 colour_is "$2" || fail "$3: the window's colour is $(page_colour), not $2 ($1)"
    wait_for 15 title_is "Fixture $1" || fail "$3: the window is titled '$(xdotool getwindowname "$id")'"
}
revived_lines() { grep -c "^\[app\] the web process ended: http://127.0.0.1:$CRM_PORT/page2 loaded again" "$data/app.log"; }

HALVIK_BACKEND_MODE=site start_shell "$program" "$work"
before=0
expect_page / "$home" start
before=$(shown /page2)
click_same_link
expect_page /page2 "$page2" "link"
wait_for 10 test -s "$state" || fail "no last page kept in $state"
[ "$(stat -c %a "$state")" = 600 ] || fail "the last page's file is $(stat -c %a "$state"), not 600"
[ -z "$(find "$data" -name 'last-page*')" ] || fail "the last page's file lies in the backend's data directory"

# The first death: the same page comes back by itself, with one line; Back shows the page before.
before=$(shown /page2)
kill_web_process "first kill"
expect_page /page2 "$page2" "first kill"
[ "$(revived_lines)" -eq 1 ] || fail "first kill: $(revived_lines) lines in app.log: $(cat "$data/app.log")"
before=$(shown /)
press alt+Left || fail "no window for Alt+Left"
expect_page / "$home" "first kill, Alt+Left"
before=$(shown /page2)
press alt+Right || fail "no window for Alt+Right"
expect_page /page2 "$page2" "first kill, Alt+Right"
echo "first kill: /page2 back by itself with one line; Back and Forward work"

# A second death within the minute: the not-responding page, nothing loaded again.
kill_web_process "second kill"
wait_for 20 not_responding_shown "$shot" || fail "second kill: no not-responding page (last shot $shot)"
[ "$(revived_lines)" -eq 1 ] || fail "second kill: the page came back again: $(cat "$data/app.log")"
echo "second kill: the not-responding page"
before=$(shown /)
press ctrl+r || fail "no window for Ctrl+R"
expect_page / "$home" "Ctrl+R"
before=$(shown /page2)
click_same_link
expect_page /page2 "$page2" "link after Ctrl+R"

# The program killed: the next start opens /page2 once the backend answers, with / behind it.
kill -KILL "$SHELL_PID"
wait "$SHELL_PID" 2>/dev/null
SHELL_PID=
wait_for 15 sh -c '[ -z "$(for e in /proc/[0-9]*; do [ "$(readlink $e/cwd 2>/dev/null)" = "$1" ] && echo x; done)" ]' - "$data" ||
    fail "the backend outlived the killed program"
before=$(shown /page2)
home_before=$(shown /)
HALVIK_BACKEND_MODE=site start_shell "$program" "$work"
expect_page /page2 "$page2" "start after SIGKILL"
[ "$(shown /)" -eq "$home_before" ] || fail "start after SIGKILL: the home page showed first"
grep -q "^\[app\] the last run ended abnormally: http://127.0.0.1:$CRM_PORT/page2 opened again" "$data/app.log" ||
    fail "start after SIGKILL: no line for the last page: $(cat "$data/app.log")"
before=$(shown /)
press alt+Left || fail "no window for Alt+Left"
expect_page / "$home" "start after SIGKILL, Alt+Left"
echo "start after SIGKILL: /page2 again, Back shows /"

# A normal end (SIGTERM), then a start: the home page.
before=$(shown /page2)
click_same_link
expect_page /page2 "$page2" "link before SIGTERM"
stop_shell_checked "SIGTERM"
[ ! -e "$state" ] || fail "the last page is still kept after SIGTERM"
before=$(shown /)
page2_before=$(shown /page2)
HALVIK_BACKEND_MODE=site start_shell "$program" "$work"
expect_page / "$home" "start after SIGTERM"
[ "$(shown /page2)" -eq "$page2_before" ] || fail "start after SIGTERM: /page2 showed"
echo "start after SIGTERM: the home page"
stop_shell_checked end
