#!/bin/sh
# Spell checking in the real program, with the interface in English: in the fixture's text area (mode
# spelling), a line of correct words and a line of misspelt ones are typed; the misspelt line gets WebKit's
# red underline and the correct one none, in the same screenshot (left in $HALVIK_SCREENSHOTS when set).
#   tests/window/xsession.sh tests/window/spelling_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 xdotool convert import
[ -f /usr/share/hunspell/en_US.dic ] || { echo "FAIL: no English dictionary (Debian package hunspell-en-us; scripts/setup.sh installs it)" >&2; exit 1; }
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
mkdir -p "$data"
echo en >"$data/ui_language"
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache"
shot=$tmp/spelling.png

# red_share SHOT GEOMETRY: share of WebKit's red underline pixels in a part (WIDTHxHEIGHT+X+Y) of SHOT.
red_share() {
    convert "$1" -crop "$2" +repage -fuzz 30% -fill white +opaque '#ff0000' -fill black -opaque '#ff0000' \
        -colorspace gray -negate -format '%[fx:mean]' info:
}
# line GEOMETRY: the band of the text area's line N (1, 2), 60 pixels high, 40,120 in the page.
line() {
    set -- "$1" $(window_geometry)
    echo "880x60+$(($2 + 40))+$(($3 + 120 + 60 * ($1 - 1)))"
}
misspelt_marked() {
    import -window root "$shot" 2>/dev/null || return 1
    awk -v red="$(red_share "$shot" "$(line 2)")" 'BEGIN { exit !(red > 0.002) }'
}

HALVIK_BACKEND_MODE=spelling start_shell "$program" "$work"
wait_for 60 grep -qs '^GET /loaded ' "$data/requests.log" || fail "the page did not load"
press End || fail "no window to type in"
xdotool type --delay 30 "Hello world, send the invoice today"
xdotool key Return
xdotool type --delay 30 "Helo wrold, sned the invoce tody "
wait_for 20 misspelt_marked || fail "the misspelt line is not underlined in red (share $(red_share "$shot" "$(line 2)"))"
correct=$(red_share "$shot" "$(line 1)")
awk -v red="$correct" 'BEGIN { exit !(red < 0.0002) }' || fail "the correct line is marked too (red share $correct)"
[ -n "${HALVIK_SCREENSHOTS:-}" ] && cp "$shot" "$HALVIK_SCREENSHOTS/spelling.png"
echo "spelling: misspelt words underlined in red (share $(red_share "$shot" "$(line 2)")), correct ones not ($correct)"
grep -F 'spelling:' "$data/app.log" && fail "a dictionary was reported missing"
stop_shell_checked "spelling"
