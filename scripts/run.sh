#!/bin/bash
# Builds the shell and runs it with the demo backend. The terminal shows the program's own output and,
# as they come, the lines of app.log (the shell's "[app]" lines and the backend's output); the X server's
# and the session bus's output goes to a file in the build directory. Without a display the program runs
# under Xvfb (invisible; scripts/screenshot.sh shows what it draws). Ctrl+C stops it as SIGTERM does, and
# says what it stopped. Data goes to the usual per-user folder unless CRM_DATA_DIR says otherwise.
# Started again while the first one runs, it reaches the first one's display and session bus, so the
# program's own second start brings the running one's window back, and ends.
# HALVIK_PROGRAM runs that program as it stands, without set-up or build (tests use it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build-run}"

if [ -n "${HALVIK_PROGRAM:-}" ]; then
    program=$HALVIK_PROGRAM
    mkdir -p "$build"
else
    "$root/scripts/setup.sh"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVIK_TESTS=OFF >/dev/null
    cmake --build "$build"
    program="$build/bin/halvik-crm"
fi
session_log="$build/session.log"

# Where a running run.sh says which display and session bus its program uses: one line each for this
# script's process id, its program's, DISPLAY, WAYLAND_DISPLAY, XAUTHORITY and DBUS_SESSION_BUS_ADDRESS.
state_file="${XDG_RUNTIME_DIR:-$build}/halvik-crm-run.state"

# running_program: true when a run.sh recorded in the state file still runs and its bus has the program
# on it; sets the recorded values.
running_program() {
    [ -s "$state_file" ] || return 1
    { read -r owner; read -r _; read -r r_display; read -r r_wayland; read -r r_xauthority; read -r r_bus; } \
        <"$state_file" || return 1
    [ "$owner" != "$$" ] && kill -0 "$owner" 2>/dev/null || return 1
    [ -n "$r_bus" ] || return 1
    DBUS_SESSION_BUS_ADDRESS=$r_bus timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:com.halvik.CRM 2>/dev/null |
        grep -q "boolean true"
}

if running_program; then
    echo "run: Halvik CRM already runs (started by run.sh, process $owner); bringing its window back."
    status=0
    env DISPLAY="$r_display" WAYLAND_DISPLAY="$r_wayland" XAUTHORITY="$r_xauthority" \
        DBUS_SESSION_BUS_ADDRESS="$r_bus" "$program" || status=$?
    [ "$status" -eq 0 ] || echo "run: the second start ended with status $status" >&2
    exit "$status"
fi
if [ -n "${CRM_DATA_DIR:-}" ]; then
    data_dir="$CRM_DATA_DIR"
else
    data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Halvik CRM"
fi

wrappers=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    wrappers=(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session --)
    echo "run: no display set; running the shell under Xvfb (1600x1000), where nothing shows on screen."
elif [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    # Without a bus GLib would start one that outlives the program.
    wrappers=(dbus-run-session --)
fi
echo "run: data in $data_dir; X server and session bus output in $session_log. Stop with Ctrl+C."

# The program runs in a session of its own, so that Ctrl+C reaches only this script, which then stops
# the program with SIGTERM: the backend gets a clean stop instead of an interrupt. The wrappers' output
# goes to the file; the program gets the terminal back through descriptors 3 and 4.
pid_file=$(mktemp)
exec 3>&1 4>&2
setsid "${wrappers[@]}" /bin/bash -c \
    'printf "%s\n" "$$" "${DISPLAY:-}" "${WAYLAND_DISPLAY:-}" "${XAUTHORITY:-}" "${DBUS_SESSION_BUS_ADDRESS:-}" \
        >"$1.new" && mv "$1.new" "$1" && shift && exec "$@" 1>&3 2>&4 3>&- 4>&-' \
    run "$pid_file" "$program" >"$session_log" 2>&1 &
runner=$!
exec 3>&- 4>&-
pid=
stopped=
stop() {
    [ -n "$pid" ] || read -r pid <"$pid_file" || true
    if [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; then
        stopped=1
        echo "run: stopping Halvik CRM (process $pid); it stops the backend and tunnel proxy it started."
    fi
}
trap stop INT TERM
# The pid file names the program's process, display and bus once it starts (bounded: 10 s).
for _ in $(seq 100); do
    [ -s "$pid_file" ] && break
    sleep 0.1
done
{ read -r pid; read -r display; read -r _; read -r xauthority; read -r _; } <"$pid_file" || true
# For a second run.sh: this one's display and bus, in place of a fresh one of its own.
if [ -s "$pid_file" ]; then
    { echo "$$"; cat "$pid_file"; } >"$state_file.$$" && mv "$state_file.$$" "$state_file"
fi
forget_state() {
    if [ -s "$state_file" ] && [ "$(head -n 1 "$state_file")" = "$$" ]; then
        rm -f "$state_file"
    fi
    rm -f "$pid_file"
}
trap forget_state EXIT
# Under Xvfb: how to look at the window.
if [ ${#wrappers[@]} -gt 2 ]; then
    if [ -n "${display:-}" ]; then
        echo "run: to see the window: XAUTHORITY=$xauthority import -display $display -window root shot.png"
    fi
    echo "run: or a fresh start of it on its own: scripts/screenshot.sh shot.png $program"
fi

# app.log as it grows; tail ends by itself once the runner has ended and the last lines are out.
tail -n 0 -F --pid="$runner" "$data_dir/app.log" 2>/dev/null &
follower=$!

status=0
wait "$runner" || status=$?
# A trapped signal ends the wait early; wait on until the runner has really ended.
while kill -0 "$runner" 2>/dev/null; do
    wait "$runner" && status=0 || status=$?
done
wait "$follower" 2>/dev/null || true
if [ -n "$stopped" ]; then
    case ${#wrappers[@]} in
    0) echo "run: stopped Halvik CRM (process $pid) and the children it started." ;;
    2) echo "run: stopped Halvik CRM (process $pid), the children it started and its session bus." ;;
    *) echo "run: stopped Halvik CRM (process $pid), the children it started, its X server" \
        "(Xvfb, display ${display:-?}) and its session bus." ;;
    esac
fi
if [ "$status" -ne 0 ]; then
    echo "run: the shell ended with status $status; last lines of $session_log:" >&2
    tail -n 20 "$session_log" >&2
fi
exit "$status"
