# Shell functions for scripts that run the real program in the X session of xsession.sh: start it with
# its own data and configuration folders, find its window, wait for a condition (always bounded) and
# stop it by its process id. Sourced, not run.

# start_shell PROGRAM FOLDER: runs PROGRAM with FOLDER/data as CRM_DATA_DIR and FOLDER/config as
# XDG_CONFIG_HOME; its output goes to FOLDER/shell.log. Sets SHELL_PID.
start_shell() {
    mkdir -p "$2/data" "$2/config"
    CRM_DATA_DIR="$2/data" XDG_CONFIG_HOME="$2/config" "$1" >>"$2/shell.log" 2>&1 &
    SHELL_PID=$!
}

SHELL_PID=

# fail MESSAGE: reports MESSAGE and the program's output (from $work/shell.log), stops the program and
# ends the script with status 1.
fail() {
    echo "FAIL: $*" >&2
    echo "program output:" >&2
    cat "$work/shell.log" >&2
    [ -n "$SHELL_PID" ] && stop_shell
    exit 1
}

# stop_shell: ends the program started last and waits for it.
stop_shell() {
    kill "$SHELL_PID" 2>/dev/null
    wait "$SHELL_PID" 2>/dev/null
    SHELL_PID=
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails after SECONDS.
wait_for() {
    limit=$(($1 * 10))
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

# shell_window: prints the id of the program's visible window, if it has one.
shell_window() {
    xdotool search --onlyvisible --pid "$SHELL_PID" 2>/dev/null | head -n 1 | grep .
}

# window_geometry: prints "X Y WIDTH HEIGHT" of the program's window as the X server has it
# (decorations included).
window_geometry() {
    id=$(shell_window) || return 1
    xdotool getwindowgeometry --shell "$id" |
        awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2} END {print x, y, w, h}'
}

# seconds_since START: seconds from START (date +%s.%N) until now.
seconds_since() {
    awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.2f", now - start }'
}

# saved_value FOLDER KEY: prints KEY's value from the program's settings file.
saved_value() {
    sed -n "s/^$2=//p" "$1/config/halvik-crm/settings.ini" 2>/dev/null | grep .
}
