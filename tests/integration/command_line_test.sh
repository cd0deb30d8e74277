#!/bin/sh
# The real program's command line with no display at all: --version and --help print and end with
# status 0, an unknown option or argument gives one line naming it and status 2; none of them makes the
# data directory, a settings file or web data (so no window and no backend came). A session bus that
# refuses the application its name ends a start with one line and a status that is not 0.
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
        CRM_DATA_DIR="$tmp/data" XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/xdg-cache" XDG_STATE_HOME="$tmp/xdg-state" \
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
    "$tmp/xdg-state/halvik-crm/last-page" \
    "$(dirname "$program")/tsnet-proxy" "$(dirname "$(dirname "$program")")/share/halvik-crm/launcher.sh"; do
    grep -qF "$file" "$tmp/out" || fail "--help does not name $file"
done
# Every environment variable the program reads is listed: a new one must be added to the help.
names=$(grep -rhoE '(getenv|environmentValue)\("[A-Z_]+"\)' "$source/app" "$source/services" \
    "$source/tunnel" "$source/ui" "$source/platform" | sed 's/.*("\(.*\)")/\1/' | sort -u)
[ -n "$names" ] || fail "found no environment variable in the sources under $source"
for name in $names XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME HALVIK_DEVTOOLS DISPLAY WAYLAND_DISPLAY; do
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

# A session bus that refuses the application its name (a policy of the bus's own): registration fails
# before any display is needed, and the start must fail with it rather than end as if all were well.
# (An address where nothing listens is no such failure: GLib then runs without uniqueness, as it does
# with no bus at all.)
printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
    "<busconfig><type>session</type><listen>unix:dir=$tmp</listen><auth>EXTERNAL</auth>" \
    '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>' \
    '<allow own="*"/><deny own="com.halvik.CRM"/></policy></busconfig>' >"$tmp/bus.conf"
dbus-daemon --config-file="$tmp/bus.conf" --nofork --print-address=1 >"$tmp/bus-address" 2>"$tmp/bus.log" &
bus=$!
trap 'kill "$bus" 2>/dev/null; wait "$bus" 2>/dev/null; rm -rf "$tmp"' EXIT
tries=0
until [ -s "$tmp/bus-address" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || fail "the test's bus gave no address within 10 s: $(cat "$tmp/bus.log")"
    sleep 0.05
done
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$tmp/bus-address")" \
    HOME="$tmp/home" CRM_DATA_DIR="$tmp/bus/data" XDG_DATA_HOME="$tmp/bus/xdg-data" \
    XDG_CACHE_HOME="$tmp/bus/xdg-cache" XDG_STATE_HOME="$tmp/bus/xdg-state" XDG_CONFIG_HOME="$tmp/bus/xdg-config" \
    timeout 20 "$program" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -ne 124 ] || fail "name refused: still running 20 s later"
[ "$status" -ne 0 ] || fail "name refused: status 0 ($(cat "$tmp/err"))"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "name refused: not one line on standard error: $(cat "$tmp/err")"
grep -q "com.halvik.CRM" "$tmp/err" || fail "name refused: the line does not name what failed: $(cat "$tmp/err")"
echo "--version, --help and refused arguments: output and status as expected, nothing made;" \
    "the name refused on the session bus: status $status and one line"
