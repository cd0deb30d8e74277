#!/bin/sh
# Makes a screenshot of the shell as it starts, in an X session of its own (Xvfb 1600x1000, openbox), once
# it shows the starting page: the status text in the middle of the light grey page and the window buttons
# or menus (as the desktop's button layout places them) in the top strip (its backend, the test fixture,
# listens only after 10 minutes). Fails if that does not appear within 30 seconds. With --crm: once it shows the demo backend's home page instead (within 60
# seconds). On a free port unless CRM_PORT is set.
#   scripts/screenshot.sh [--crm] OUT.png [PROGRAM]    (PROGRAM: build-run/bin/halvik-crm, as scripts/run.sh builds it, by default)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
crm=
if [ "${1:-}" = --crm ]; then
    crm=1
    shift
fi
if [ $# -lt 1 ]; then
    echo "usage: $0 [--crm] OUT.png [PROGRAM]" >&2
    exit 2
fi
if [ -z "${HALVIK_XSESSION:-}" ]; then
    exec "$root/tests/window/xsession.sh" "$here/screenshot.sh" ${crm:+--crm} "$@"
fi
out=$1
program=${2:-$root/build-run/bin/halvik-crm}
. "$root/tests/window/shell_session.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The page fills the window and the window is centred: the middle of the screen is the message, the
# page colour lies above it, and the strip holds something dark at the window's top-left corner: the
# window buttons, or the menus when the desktop's layout puts the buttons at the right.
starting_page_shown() {
    import -window root "$work/shot.png" 2>/dev/null || return 1
    geometry=$(window_geometry) || return 1
    set -- $geometry
    [ "$(pixel "$work/shot.png" 800 300)" = F6F7F9 ] &&
        awk -v text="$(dark_share "$work/shot.png" 400x40+600+480)" \
            -v buttons="$(dark_share "$work/shot.png" "130x50+$1+$2")" \
            'BEGIN { exit !(text > 0.002 && buttons > 0.002) }'
}

page="starting page"
shown() { starting_page_shown; }
limit=30
CRM_PORT=${CRM_PORT:-$(free_port)}
export CRM_PORT
if [ -z "$crm" ]; then
    # The starting page lasts only until the backend answers: a copy of the program whose backend
    # listens late keeps it on screen.
    mkdir -p "$work/bin" "$work/share/halvik-crm"
    cp "$program" "$work/bin/halvik-crm"
    cp "$root/tests/fixtures/backend.sh" "$work/share/halvik-crm/launcher.sh"
    program=$work/bin/halvik-crm
    HALVIK_BACKEND_MODE="slow 600"
    export HALVIK_BACKEND_MODE
else
    page="demo CRM's home page"
    shown() { demo_page_shown "$work/shot.png"; }
    limit=60
fi

start_shell "$program" "$work"
started=$(date +%s.%N)
if ! wait_for "$limit" shown; then
    cp "$work/shot.png" "$out" 2>/dev/null
    echo "screenshot: the $page did not appear; last shot in $out, program output:" >&2
    cat "$work/shell.log" >&2
    stop_shell
    exit 1
fi
took=$(seconds_since "$started")
cp "$work/shot.png" "$out"
stop_shell_checked screenshot
echo "screenshot: $out ($page seen after $took s)"
