#!/bin/sh
# Spell checking in the real program, with the interface in English: in the fixture's text area (mode
# spelling), a line of correct words and a line of misspelt ones are typed; the misspelt line gets WebKit's
# red underline and the correct one none, in the same screenshot (left in $HALVIK_SCREENSHOTS when set).
# Then a surname on a line of its own, learnt with a right click and the menu's Learn Spelling, loses its
# underline and goes into the user's own word list ($XDG_CONFIG_HOME/enchant); another, ignored with Ignore
# Spelling, loses it for the run only. After a restart with the same folders the learnt surname typed again
# is not underlined, the ignored one is. Last, a right click leaves no word selected where the page cancels
# the menu or the field is a frame's editable body: the letter typed next goes in at the caret.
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

# word N: the band of the word at the start of line N, 300 pixels wide.
word() {
    set -- "$1" $(window_geometry)
    echo "300x60+$(($2 + 40))+$(($3 + 120 + 60 * ($1 - 1)))"
}
# marked N / unmarked N: a fresh screenshot shows the word at the start of line N underlined / not.
marked() {
    import -window root "$shot" 2>/dev/null || return 1
    awk -v red="$(red_share "$shot" "$(word "$1")")" 'BEGIN { exit !(red > 0.002) }'
}
unmarked() {
    import -window root "$shot" 2>/dev/null || return 1
    awk -v red="$(red_share "$shot" "$(word "$1")")" 'BEGIN { exit !(red < 0.0002) }'
}
menu_open() { visible_windows "$SHELL_PID" | grep -vx "$main" | grep -q .; }
menu_closed() { ! menu_open; }
# choose N UPS: a right click on the word at the start of line N, then the menu's item UPS places from
# its end (WebKitGTK 2.50 ends a misspelt word's menu with Cut, Copy, Paste, Delete, Select All, Insert
# Emoji and Insert Unicode Control Character: Learn Spelling is the 8th from the end, Ignore Spelling the
# 9th).
choose() {
    set -- "$1" "$2" $(window_geometry)
    xdotool mousemove $(($3 + 80)) $(($4 + 150 + 60 * ($1 - 1))) click 3
    wait_for 10 menu_open || fail "no menu after a right click on line $1"
    xdotool key $(yes Up | head -n "$2") Return
    wait_for 10 menu_closed || fail "the menu stayed open"
}
main=$(shell_window)
dictionary=$work/config/enchant/en_US.dic
xdotool key Return
xdotool type --delay 30 "Zabrodski"
xdotool key Return
xdotool type --delay 30 "Kowalczykowa "
wait_for 20 marked 3 || fail "the surname to learn is not underlined"
wait_for 20 marked 4 || fail "the surname to ignore is not underlined"
choose 3 8
wait_for 10 unmarked 3 || fail "Learn Spelling left the surname underlined (red $(red_share "$shot" "$(word 3)"))"
grep -qx Zabrodski "$dictionary" 2>/dev/null || fail "Learn Spelling wrote nothing to $dictionary: $(cat "$dictionary" 2>/dev/null)"
choose 4 9
wait_for 10 unmarked 4 || fail "Ignore Spelling left the surname underlined (red $(red_share "$shot" "$(word 4)"))"
marked 3 && fail "the learnt surname is underlined again"
grep -q Kowalczykowa "$dictionary" && fail "Ignore Spelling wrote the word into the user's word list"
[ -n "${HALVIK_SCREENSHOTS:-}" ] && cp "$shot" "$HALVIK_SCREENSHOTS/spelling-learnt.png"
echo "spelling: Learn Spelling and Ignore Spelling took the underline off; $dictionary holds: $(cat "$dictionary")"
stop_shell_checked "spelling"

: >"$data/requests.log"
HALVIK_BACKEND_MODE=spelling start_shell "$program" "$work"
wait_for 60 grep -qs '^GET /loaded ' "$data/requests.log" || fail "the page did not load after the restart"
press End || fail "no window to type in after the restart"
main=$(shell_window)
xdotool type --delay 30 "Zabrodski"
xdotool key Return
xdotool type --delay 30 "Kowalczykowa "
wait_for 20 marked 2 || fail "after the restart the ignored surname is not underlined"
unmarked 1 || fail "after the restart the learnt surname is underlined (red $(red_share "$shot" "$(word 1)"))"
echo "spelling: after a restart the learnt surname stays unmarked, the ignored one is marked again"

# A right click selects the word under the caret for the spelling items; it goes back to a caret also where
# the page cancels the menu (a menu of its own: WebKit shows none) and in a frame's editable body (WebKit's
# menu, closed with Escape), so the letter typed next goes in at the caret and replaces no word.
# typed ID: the last value the page reported for its field ID (own, frame), URL-encoded.
typed() { sed -n "s|^GET /typed?id=$1&v=\([^ ]*\) .*|\1|p" "$data/requests.log" | tail -n 1; }
typed_something() { [ -n "$(typed "$1")" ]; }
# kept_word ID: what ID holds is "Hello world" with the letter q in it somewhere.
kept_word() { [ "$(typed "$1" | tr -d q)" = "Hello%20world" ]; }
for field in frame:500 own:40; do
    id=${field%:*}
    set -- $(window_geometry)
    # Inside "Hello": a click puts the caret there, a right click at the same place opens the menu.
    xdotool mousemove $(($1 + ${field#*:} + 40)) $(($2 + 420 + 30)) click 1 sleep 0.3 click 3
    wait_for 10 grep -qs "^GET /menu?id=$id " "$data/requests.log" || fail "$id: the page saw no right click"
    if [ "$id" = frame ]; then
        wait_for 10 menu_open || fail "$id: no menu after a right click"
        xdotool key Escape
        wait_for 10 menu_closed || fail "$id: the menu stayed open after Escape"
    fi
    xdotool type q
    wait_for 10 typed_something "$id" || fail "$id: the letter typed went nowhere"
    kept_word "$id" || fail "$id: the letter typed after the right click replaced the word: $(typed "$id")"
done
echo "spelling: after a right click where the page keeps the menu, and in a frame, the letter goes in at the caret"
stop_shell_checked "spelling, after the restart"
