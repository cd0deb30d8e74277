#!/bin/sh
# The real program where bubblewrap cannot run (a private mount namespace with a refusing script bound
# over /usr/bin/bwrap, as some containers refuse the namespaces it needs): the CRM still shows, its web
# process runs beside the shell (same mount namespace), and app.log says in one line why the page runs
# unconfined. Needs root (for the mount namespace).
#   tests/window/xsession.sh tests/window/unconfined_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools python3 unshare mount
[ "$(id -u)" -eq 0 ] || { echo "FAIL: unconfined_test.sh needs root (a mount namespace of its own)" >&2; exit 1; }
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
log=$work/data/app.log

printf '#!/bin/sh\necho "bwrap: setting up uid map: Permission denied" >&2\nexit 1\n' >"$tmp/refusing-bwrap"
chmod 755 "$tmp/refusing-bwrap"
# Every step execs, so the program keeps the process id start_shell gives it.
cat >"$tmp/confined-start" <<EOF
#!/bin/sh
exec unshare --mount --propagation private sh -c 'mount --bind "\$0" /usr/bin/bwrap && exec "\$1"' \
    "$tmp/refusing-bwrap" "$program"
EOF
chmod 755 "$tmp/confined-start"

loaded() { grep -q '^GET /loaded ' "$work/data/requests.log" 2>/dev/null; }
start_shell "$tmp/confined-start" "$work"
wait_for 60 loaded || fail "the CRM page never loaded: $(cat "$work/data/requests.log" 2>/dev/null)"

# The web process below the program, and the namespace it runs in.
web=$(web_processes "$SHELL_PID" | head -n 1)
[ -n "$web" ] || fail "no web process below the program"
[ "$(readlink "/proc/$web/ns/mnt")" = "$(readlink "/proc/$SHELL_PID/ns/mnt")" ] ||
    fail "the web process has a mount namespace of its own: it was sandboxed after all"
stop_shell_checked "unconfined"

lines=$(grep -c 'runs unconfined' "$log")
[ "$lines" -eq 1 ] || fail "$lines log lines about the sandbox: $(cat "$log")"
expected="[app] the page runs unconfined (no sandbox): a trial run of /usr/bin/bwrap failed (status 1): bwrap: setting up uid map: Permission denied"
grep -qxF "$expected" "$log" || fail "unexpected sandbox line: $(grep unconfined "$log")"
echo "unconfined: CRM shown, web process beside the shell, one log line saying why"
