#!/bin/sh
# SIGTERM while the start-up waits for a sandbox trial that hangs (a script bound over /usr/bin/bwrap in a
# private mount namespace, as in unconfined_test.sh, that never ends by itself): the program ends with
# status 0 while the trial still runs, rather than once the trial's own limit (5 s) has killed it, and
# nothing of the controller's has started. The trial tells the two apart: the program's end reaches it as
# SIGTERM (the death signal of the shell's children), which it writes down; the limit's SIGKILL leaves
# nothing. Needs root (for the mount namespace).
#   tests/window/xsession.sh tests/window/stop_during_trial_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 unshare mount
[ "$(id -u)" -eq 0 ] || { echo "FAIL: stop_during_trial_test.sh needs root (a mount namespace of its own)" >&2; exit 1; }
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run

cat >"$tmp/hanging-bwrap" <<EOF
#!/usr/bin/env python3
import os, signal, sys, time
def ended(number, frame):
    open("$tmp/trial.term", "w").write("SIGTERM\n")
    sys.exit(0)
signal.signal(signal.SIGTERM, ended)
open("$tmp/trial.pid", "w").write(f"{os.getpid()}\n")
time.sleep(600)
EOF
chmod 755 "$tmp/hanging-bwrap"
# Every step execs, so the program keeps the process id start_shell gives it.
cat >"$tmp/confined-start" <<EOF
#!/bin/sh
exec unshare --mount --propagation private sh -c 'mount --bind "\$0" /usr/bin/bwrap && exec "\$1"' \
    "$tmp/hanging-bwrap" "$program"
EOF
chmod 755 "$tmp/confined-start"

trial_running() { [ -s "$tmp/trial.pid" ]; }
start_shell "$tmp/confined-start" "$work"
wait_for 60 trial_running || fail "the sandbox trial never started"
kill -TERM "$SHELL_PID"
expect_exit_zero 15 "SIGTERM during the sandbox trial"

trial_told() { [ -s "$tmp/trial.term" ]; }
wait_for 10 trial_told || fail "the trial never got the program's end: the program waited for it to run out"
trial=$(cat "$tmp/trial.pid")
wait_for 10 process_gone "$trial" || fail "the trial (process $trial) outlived the program"
! grep -q 'backend started' "$work/data/app.log" 2>/dev/null || fail "the backend was started: $(cat "$work/data/app.log")"
echo "stop during the sandbox trial: status 0 while the trial ran, nothing started"
