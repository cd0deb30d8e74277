#!/bin/sh
# Runs a command in a fresh X session of its own: Xvfb at 1600x1000, a session bus and the openbox
# window manager (full screen, maximising and window moves need one). Exits with the command's status.
#   tests/window/xsession.sh COMMAND [ARGUMENT...]
# HALVIK_SCREEN=WIDTHxHEIGHT sets another screen size; HALVIK_WM=none runs no window manager.
# The command gets an empty home folder of its own and no XDG_DATA_HOME, XDG_CACHE_HOME or XDG_CONFIG_HOME:
# whatever it runs must set its own folders, and the session fails when anything appeared in that home.
set -u
if [ -z "${HALVIK_XSESSION:-}" ]; then
    session=$(mktemp -d)
    mkdir "$session/home" "$session/own"
    # The X server, the bus and the services the bus starts get none of our output: one that lingers
    # after the session would keep the caller (CTest) waiting for the end of that output. The command
    # gets it back through descriptors 3 and 4. They keep their files in the session's own folders.
    HALVIK_XSESSION=1 HALVIK_XSESSION_HOME="$session/home" HOME="$session/own" \
        XDG_DATA_HOME="$session/own/data" XDG_CACHE_HOME="$session/own/cache" \
        XDG_CONFIG_HOME="$session/own/config" \
        xvfb-run -a -s "-screen 0 ${HALVIK_SCREEN:-1600x1000}x24 -nolisten tcp" \
        dbus-run-session -- "$0" "$@" 3>&1 4>&2 >/dev/null 2>&1
    status=$?
    written=$(cd "$session/home" && find . -mindepth 1 | head -n 20)
    rm -rf "$session"
    if [ -n "$written" ]; then
        echo "xsession: the command wrote into the home folder, where tests must never write:" >&2
        echo "$written" >&2
        [ "$status" -eq 0 ] && status=1
    fi
    exit "$status"
fi
exec 1>&3 2>&4 3>&- 4>&-

wm=
if [ "${HALVIK_WM:-openbox}" != none ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # The window manager is up once it answers for the current desktop (bounded: 30 s; seen taking
    # more than 10 s while the fuzz targets and a sanitizer build shared the two cores).
    tries=0
    until xdotool get_desktop >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ]; then
            echo "xsession: openbox did not start" >&2
            break
        fi
        sleep 0.05
    done
fi

unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME XDG_STATE_HOME
HOME=$HALVIK_XSESSION_HOME "$@"
status=$?
if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
fi
exit "$status"
