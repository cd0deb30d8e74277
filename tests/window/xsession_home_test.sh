#!/bin/sh
# The X session's guard over the home folder: a command sees an empty home of its own and no XDG data,
# cache or config folder, and the session fails, naming what appeared, when the command wrote into that
# home; a command that writes nothing there keeps its own status.
#   tests/window/xsession_home_test.sh
set -u
xsession="$(cd "$(dirname "$0")" && pwd)/xsession.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

HALVIK_WM=none XDG_DATA_HOME=/nonexistent/data "$xsession" sh -c \
    '[ -d "$HOME" ] && [ -z "$(ls -A "$HOME")" ] && [ "$HOME" != "'"$HOME"'" ] &&
     [ -z "${XDG_DATA_HOME:-}${XDG_CACHE_HOME:-}${XDG_CONFIG_HOME:-}" ] && exit 3' >"$out" 2>&1
status=$?
[ "$status" -eq 3 ] || fail "a command that writes nothing: status $status, not its own 3: $(cat "$out")"

HALVIK_WM=none "$xsession" sh -c 'mkdir -p "$HOME/.cache/fontconfig"' >"$out" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a command that wrote into its home folder: the session passed"
grep -q '\./\.cache/fontconfig' "$out" || fail "the session does not name what was written: $(cat "$out")"
echo "an empty home and no XDG folders for the command; a write into that home fails the session"
