#!/bin/bash
# Builds the shell and runs it with the demo backend. The terminal shows the program's own output and,
# as they come, the lines of app.log (the shell's "[app]" lines and the backend's output); the X server's
# and the session bus's output goes to a file in the build directory. Without a display the program runs
# under Xvfb (invisible; scripts/screenshot.sh shows what it draws). Ctrl+C stops it as SIGTERM does.
# Data goes to the usual per-user folder unless CRM_DATA_DIR says otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build-run}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVIK_TESTS=OFF >/dev/null
cmake --build "$build"

program="$build/bin/halvik-crm"
session_log="$build/session.log"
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
    'echo "$$ ${DISPLAY:-} ${XAUTHORITY:-}" >"$1" && shift && exec "$@" 1>&3 2>&4 3>&- 4>&-' \
    run "$pid_file" "$program" >"$session_log" 2>&1 &
runner=$!
exec 3>&- 4>&-
# Under Xvfb: how to look at the window (the pid file names Xvfb's display once the program starts).
if [ ${#wrappers[@]} -gt 2 ]; then
    for _ in $(seq 100); do
        [ -s "$pid_file" ] && break
        sleep 0.1
    done
    read -r _ display xauthority <"$pid_file" || true
    if [ -n "${display:-}" ]; then
        echo "run: to see the window: XAUTHORITY=$xauthority import -display $display -window root shot.png"
    fi
    echo "run: or a fresh start of it on its own: scripts/screenshot.sh shot.png $program"
fi

# app.log as it grows; tail ends by itself once the runner has ended and the last lines are out.
tail -n 0 -F --pid="$runner" "$data_dir/app.log" 2>/dev/null &
follower=$!

stop() {
    if [ -s "$pid_file" ]; then
        read -r pid _ <"$pid_file" && kill -TERM "$pid" 2>/dev/null || true
    fi
}
trap stop INT TERM
status=0
wait "$runner" || status=$?
# A trapped signal ends the wait early; wait on until the runner has really ended.
while kill -0 "$runner" 2>/dev/null; do
    wait "$runner" && status=0 || status=$?
done
wait "$follower" 2>/dev/null || true
rm -f "$pid_file"
if [ "$status" -ne 0 ]; then
    echo "run: the shell ended with status $status; last lines of $session_log:" >&2
    tail -n 20 "$session_log" >&2
fi
exit "$status"
