#!/bin/sh
# Runs a command in a fresh X session of its own: Xvfb at 1600x1000, a session bus and the openbox
# window manager (full screen, maximising and window moves need one). Exits with the command's status.
#   tests/window/xsession.sh COMMAND [ARGUMENT...]
# HALVIK_SCREEN=WIDTHxHEIGHT sets another screen size; HALVIK_WM=none runs no window manager.
set -u
if [ -z "${HALVIK_XSESSION:-}" ]; then
    # The X server, the bus and the services the bus starts get none of our output: one that lingers
    # after the session would keep the caller (CTest) waiting for the end of that output. The command
    # gets it back through descriptors 3 and 4.
    exec 3>&1 4>&2
    HALVIK_XSESSION=1 exec xvfb-run -a -s "-screen 0 ${HALVIK_SCREEN:-1600x1000}x24 -nolisten tcp" \
        dbus-run-session -- "$0" "$@" >/dev/null 2>&1
fi
exec 1>&3 2>&4 3>&- 4>&-

wm=
if [ "${HALVIK_WM:-openbox}" != none ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # The window manager is up once it answers for the current desktop (bounded: 10 s).
    tries=0
    until xdotool get_desktop >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "xsession: openbox did not start" >&2
            break
        fi
        sleep 0.05
    done
fi

"$@"
status=$?
if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
fi
exit "$status"
