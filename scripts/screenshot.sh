#!/bin/sh
# Makes a screenshot of the shell as it starts, in an X session of its own (Xvfb 1600x1000, openbox), once
# it shows the starting page: the status text in the middle of the light grey page and the window buttons
# in the top strip. Fails if that does not appear within 30 seconds.
#   scripts/screenshot.sh OUT.png [PROGRAM]    (PROGRAM: build-run/bin/halvik-crm, as scripts/run.sh builds it, by default)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ $# -lt 1 ]; then
    echo "usage: $0 OUT.png [PROGRAM]" >&2
    exit 2
fi
if [ -z "${HALVIK_XSESSION:-}" ]; then
    exec "$root/tests/window/xsession.sh" "$here/screenshot.sh" "$@"
fi
out=$1
program=${2:-$root/build-run/bin/halvik-crm}
. "$root/tests/window/shell_session.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Share of dark pixels in a part of the shot (WIDTHxHEIGHT+X+Y), as a fraction of 1.
dark_share() {
    convert "$work/shot.png" -crop "$1" +repage -colorspace gray -threshold 50% -negate \
        -format '%[fx:mean]' info:
}

# The page fills the window and the window is centred: the middle of the screen is the message, the
# page colour lies above it, and the window buttons sit in the strip at the window's top-left corner.
starting_page_shown() {
    import -window root "$work/shot.png" 2>/dev/null || return 1
    geometry=$(window_geometry) || return 1
    set -- $geometry
    [ "$(convert "$work/shot.png" -crop 1x1+800+300 -format '%[hex:p{0,0}]' info:)" = F6F7F9 ] &&
        awk -v text="$(dark_share 400x40+600+480)" -v buttons="$(dark_share "130x50+$1+$2")" \
            'BEGIN { exit !(text > 0.002 && buttons > 0.002) }'
}

start_shell "$program" "$work"
started=$(date +%s.%N)
if ! wait_for 30 starting_page_shown; then
    cp "$work/shot.png" "$out" 2>/dev/null
    echo "screenshot: the starting page did not appear; last shot in $out, program output:" >&2
    cat "$work/shell.log" >&2
    stop_shell
    exit 1
fi
took=$(seconds_since "$started")
cp "$work/shot.png" "$out"
stop_shell
echo "screenshot: $out (starting page seen after $took s)"
