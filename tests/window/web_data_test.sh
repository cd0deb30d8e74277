#!/bin/sh
# The real program keeps its web data like a browser (fixture backend mode cookies): an HttpOnly cookie
# the server set with Max-Age, a cookie set by script, a localStorage and an IndexedDB value, all set at
# most a moment before the program was stopped, are there at the next start, after SIGTERM and after a
# confirmed quit (Ctrl+Q, Return); the web data folders and everything in them are private; a cookie
# store full of garbage gives a shown CRM with no cookies, the file set aside and one log line; a file where
# the data folder should be gives a shown CRM with its data in memory and one log line.
#   tests/window/xsession.sh tests/window/web_data_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool find stat
new_test_folder
program=$(install_shell "$1" "$tmp/install")
export HALVIK_BACKEND_MODE=cookies
CRM_PORT=$(free_port)
export CRM_PORT

# use_folders NAME: a fresh run folder and fresh XDG data and cache folders for the runs that follow.
use_folders() {
    work=$tmp/$1
    cookies=$work/data/cookies.log
    export XDG_DATA_HOME="$work/xdg-data" XDG_CACHE_HOME="$work/xdg-cache"
    mkdir -p "$work"
}
# seen N: the page has reported what it found (GET /seen) at least N times.
seen() { [ "$(cat "$cookies" 2>/dev/null | grep -c '^/seen')" -ge "$1" ]; }
# start_and_wait_seen N LABEL: starts the program and waits until its page has reported for the Nth time.
start_and_wait_seen() {
    start_shell "$program" "$work"
    wait_for 60 seen "$1" || fail "$2: the page never reported: $(cat "$cookies" 2>/dev/null)"
}
# page_request N: the Cookie header of the web view's Nth GET / (the readiness probe's carry no cookie and
# come first at each start, so the last GET / before the Nth report is the page's).
page_request() {
    awk -v n="$1" '/^\/seen/ { if (++s == n) { print last; exit } } /^\/ / { last = $0 }' "$cookies"
}
report() { grep '^/seen' "$cookies" | sed -n "$1p"; }

# quit_confirmed LABEL: Ctrl+Q, then Return on the question; the program must end with status 0.
quit_confirmed() {
    id=$(shell_window) || fail "$1: no window"
    xdotool windowactivate --sync "$id" key --clearmodifiers ctrl+q
    other() { xdotool search --onlyvisible --pid "$SHELL_PID" 2>/dev/null | grep -vx "$id" | head -n 1 | grep .; }
    wait_for 15 other >/dev/null || fail "$1: no question after Ctrl+Q"
    dialog=$(other)
    xdotool windowactivate --sync "$dialog" key Return
    expect_exit_zero 20 "$1, after Return"
}

for stop in sigterm quit; do
    use_folders "$stop"
    start_and_wait_seen 1 "$stop, first start"
    # Stopped at once: the script's cookie and the stored values are at most a moment old.
    if [ "$stop" = sigterm ]; then stop_shell_checked "$stop"; else quit_confirmed "$stop"; fi
    case $(report 1) in
    "/seen?ls=none&idb=none&visible=script%3Dj1 "*) ;;
    *) fail "$stop, first start: the page found data or saw the HttpOnly cookie: $(report 1)" ;;
    esac

    start_and_wait_seen 2 "$stop, second start"
    stop_shell_checked "$stop, second start"
    case $(page_request 2) in
    *server=s1*script=j1* | *script=j1*server=s1*) ;;
    *) fail "$stop: the second start's page request lacks a cookie: '$(page_request 2)'" ;;
    esac
    case $(report 2) in
    "/seen?ls=L1&idb=I1&"*) ;;
    *) fail "$stop: the second start's page lost its stored values: $(report 2)" ;;
    esac

    for folder in "$XDG_DATA_HOME/halvik-crm" "$XDG_CACHE_HOME/halvik-crm"; do
        [ "$(stat -c %a "$folder")" = 700 ] || fail "$stop: $folder is $(stat -c %a "$folder"), not 700"
        open=$(find "$folder" -perm /077 -printf '%m %p\n')
        [ -z "$open" ] || fail "$stop: open to others under $folder: $open"
    done
    [ -s "$XDG_DATA_HOME/halvik-crm/cookies.sqlite" ] || fail "$stop: no cookie store in the data folder"
    echo "$stop: both cookies, localStorage and IndexedDB kept; web data folders private"
done

# A cookie store full of garbage: the CRM still shows, with no cookies, and the garbage is kept aside.
store=$XDG_DATA_HOME/halvik-crm/cookies.sqlite
printf 'not a database at all\n' >"$store"
before=$(grep -c '^/seen' "$cookies")
start_and_wait_seen $((before + 1)) "damaged store"
stop_shell_checked "damaged store"
[ -z "$(page_request $((before + 1)) | cut -d' ' -f2-)" ] ||
    fail "damaged store: cookies were sent: $(page_request $((before + 1)))"
[ "$(cat "$store.damaged" 2>/dev/null)" = "not a database at all" ] || fail "damaged store: the garbage was not set aside"
lines=$(grep -c 'cookie store' "$work/data/app.log")
[ "$lines" -eq 1 ] || fail "damaged store: $lines log lines about the cookie store: $(cat "$work/data/app.log")"
grep -q "^\[app\] web data: the cookie store $store is not an SQLite database: moved aside" "$work/data/app.log" ||
    fail "damaged store: unexpected log line: $(grep 'cookie store' "$work/data/app.log")"
echo "damaged store: CRM shown with no cookies, garbage kept as cookies.sqlite.damaged, one log line"

# A file where the data folder should be: the CRM still shows, its data kept in memory, one log line.
use_folders blocked
mkdir -p "$XDG_DATA_HOME"
printf 'in the way\n' >"$XDG_DATA_HOME/halvik-crm"
start_and_wait_seen 1 "blocked folder"
stop_shell_checked "blocked folder"
[ "$(cat "$XDG_DATA_HOME/halvik-crm")" = "in the way" ] || fail "blocked folder: the file in the way was changed"
lines=$(grep -c 'web data' "$work/data/app.log")
[ "$lines" -eq 1 ] || fail "blocked folder: $lines log lines about web data: $(cat "$work/data/app.log")"
grep -qxF "[app] web data: cannot use $XDG_DATA_HOME/halvik-crm: Not a directory: logins and page data are kept in memory for this run" \
    "$work/data/app.log" || fail "blocked folder: unexpected log line: $(grep 'web data' "$work/data/app.log")"
echo "blocked folder: CRM shown with its data in memory, one log line"
