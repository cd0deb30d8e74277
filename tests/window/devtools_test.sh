#!/bin/sh
# The web inspector's key in the real program, on the fixture's key page (mode keys), which reports each
# keydown to the backend. By default Ctrl+Shift+I is the page's like any key and no window opens; with
# HALVIK_DEVTOOLS=1 the page does not see it: it opens the inspector (WebKit docks it in the view; that it
# opens is shown by the window tests of the web view, web_permissions_test.cpp).
#   tests/window/xsession.sh tests/window/devtools_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool
new_test_folder
program=$(install_shell "$1" "$tmp/install")
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"

seen() { grep -qsF "GET $1 " "$requests"; }
expect() { wait_for 20 seen "$1" || fail "$2: no GET $1: $(tail -n 5 "$requests" 2>/dev/null)"; }
other_window() { dialog_window "$main"; }
# The first page, with a generous bound: a busy machine starts the program and its web process slowly.
first_load() { wait_for 60 seen "/loaded?n=1" || fail "$1: no GET /loaded?n=1: $(tail -n 5 "$requests" 2>/dev/null)"; }

# Off: the page gets the key; Ctrl+G after it is the barrier, and still no second window.
work=$tmp/off
requests=$work/data/requests.log
unset HALVIK_DEVTOOLS
HALVIK_BACKEND_MODE=keys start_shell "$program" "$work"
first_load "start without the variable"
main=$(shell_window) || fail "no window"
press ctrl+shift+i || fail "no window to press keys in"
expect "/key?k=ctrl%2Bshift%2Bi&n=1" "Ctrl+Shift+I, inspector off"
press ctrl+g
expect "/key?k=ctrl%2Bg&n=1" "barrier after Ctrl+Shift+I"
other_window >/dev/null && fail "a window opened on Ctrl+Shift+I without HALVIK_DEVTOOLS: $(xdotool getwindowname "$(other_window)")"
stop_shell_checked "inspector off"
echo "HALVIK_DEVTOOLS unset: Ctrl+Shift+I reached the page, no inspector"

# On: the inspector opens, the page never sees the key.
work=$tmp/on
requests=$work/data/requests.log
HALVIK_DEVTOOLS=1 HALVIK_BACKEND_MODE=keys start_shell "$program" "$work"
first_load "start with HALVIK_DEVTOOLS=1"
main=$(shell_window) || fail "no window"
press ctrl+shift+i || fail "no window to press keys in"
press ctrl+g
expect "/key?k=ctrl%2Bg&n=1" "barrier after Ctrl+Shift+I"
seen "/key?k=ctrl%2Bshift%2Bi&n=1" && fail "the page saw Ctrl+Shift+I although the inspector takes it"
stop_shell_checked "inspector on"
echo "HALVIK_DEVTOOLS=1: Ctrl+Shift+I went to the inspector, not to the page"
