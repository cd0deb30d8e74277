#!/bin/sh
# The real program's command line with no display at all: --version and --help print and end with
# status 0, an unknown option or argument gives one line naming it and status 2; none of them makes the
# data directory, a settings file or web data (so no window and no backend came).
#   tests/integration/command_line_test.sh PROGRAM VERSION SOURCE_DIR
set -u
program=$1
version=$2
source=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/home"

# run ARGUMENT...: the program with no display, no session bus and folders of this test's own; its
# output lands in $tmp/out and $tmp/err, its status in $status.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR HOME="$tmp/home" \
        CRM_DATA_DIR="$tmp/data" XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache" \
        XDG_CONFIG_HOME="$tmp/xdg-config" timeout 20 "$program" "$@" >"$tmp/out" 2>"$tmp/err"
    status=$?
}

run --version
[ "$status" -eq 0 ] || fail "--version: status $status ($(cat "$tmp/err"))"
[ "$(cat "$tmp/out")" = "halvik-crm (Halvik CRM) $version" ] || fail "--version printed '$(cat "$tmp/out")'"
[ ! -s "$tmp/err" ] || fail "--version wrote to standard error: $(cat "$tmp/err")"

for help in --help -h "--version --help"; do
    # shellcheck disable=SC2086 # the last case is two arguments
    run $help
    [ "$status" -eq 0 ] || fail "$help: status $status ($(cat "$tmp/err"))"
    [ ! -s "$tmp/err" ] || fail "$help wrote to standard error: $(cat "$tmp/err")"
    grep -q '^Usage: halvik-crm' "$tmp/out" || fail "$help: no usage line"
done
# Every file is named where it lies for this environment.
for file in "$tmp/data/app.log" "$tmp/data/keys.env" "$tmp/data/ui_language" \
    "$tmp/xdg-config/halvik-crm/settings.ini" "$tmp/xdg-data/halvik-crm/" "$tmp/xdg-cache/halvik-crm/" \
    "$(dirname "$program")/tsnet-proxy" "$(dirname "$(dirname "$program")")/share/halvik-crm/launcher.sh"; do
    grep -qF "$file" "$tmp/out" || fail "--help does not name $file"
done
# Every environment variable the program reads is listed: a new one must be added to the help.
names=$(grep -rhoE '(getenv|environmentValue)\("[A-Z_]+"\)' "$source/app" "$source/services" \
    "$source/tunnel" "$source/ui" "$source/platform" | sed 's/.*("\(.*\)")/\1/' | sort -u)
[ -n "$names" ] || fail "found no environment variable in the sources under $source"
for name in $names XDG_CONFIG_HOME XDG_CACHE_HOME HALVIK_DEVTOOLS DISPLAY WAYLAND_DISPLAY; do
    grep -qw "$name" "$tmp/out" || fail "--help does not list the environment variable $name"
done

# Refused: GTK's own options as much as anything else.
for refused in --frob --display=:0 -v extra --; do
    run --version "$refused"
    [ "$status" -eq 2 ] || fail "$refused: status $status, not 2"
    [ ! -s "$tmp/out" ] || fail "$refused: wrote to standard output: $(cat "$tmp/out")"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$refused: not one line on standard error: $(cat "$tmp/err")"
    grep -qF -- "'$refused'" "$tmp/err" || fail "$refused: the line does not name it: $(cat "$tmp/err")"
done

for made in data xdg-data xdg-cache xdg-config; do
    [ ! -e "$tmp/$made" ] || fail "the command line made $tmp/$made: $(find "$tmp/$made")"
done
[ -z "$(ls -A "$tmp/home")" ] || fail "the command line wrote into the home folder: $(ls -A "$tmp/home")"
echo "--version, --help and refused arguments: output and status as expected, nothing made"
