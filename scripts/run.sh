#!/bin/bash
# Builds the shell and runs it with the demo backend. Without a display it runs under Xvfb (invisible;
# scripts/screenshot.sh shows what it draws). Data goes to the usual per-user folder unless CRM_DATA_DIR
# says otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build-run}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVIK_TESTS=OFF >/dev/null
cmake --build "$build"

program="$build/bin/halvik-crm"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi
echo "run: no display set; running the shell under Xvfb (1600x1000). Stop it with Ctrl+C."
exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session -- "$program"
