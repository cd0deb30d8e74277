#!/bin/bash
# The .deb packages on a fresh Debian 12: a minimal bookworm (debootstrap, from the mirror apt uses here)
# installs them with apt-get, which must pull every runtime library; then the program started with the
# desktop entry's command, as a plain user, under Xvfb and a session bus, shows the demo CRM (the demo
# backend logs "GET /" from a user agent with HalvikCRMApp) and ends with status 0 on SIGTERM, leaving no
# backend behind. Heavy (downloads about 150 MB): run by hand as root, not by the test suite.
#   tests/packaging/install_test.sh [DEB...]      (default: builds both packages in build-pkg with cpack)
# HALVIK_MIRROR overrides the mirror; HALVIK_KEEP_ROOT=1 keeps the system for a look afterwards.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root_dir="$(cd "$here/../.." && pwd)"
self="$here/$(basename "${BASH_SOURCE[0]}")"
user=crmuser
wait_seconds=90

fail() {
    echo "install test: FAIL: $*" >&2
    exit 1
}
say() { echo "install test: $*"; }

# --- inside the X session (as the user): start, look, stop ---------------------------------------
if [ "${1:-}" = --session ]; then
    entry=/usr/share/applications/com.halvik.CRM.desktop
    # The entry's command line without its field codes (%u, %F, ...).
    command_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1 | sed 's/ *%[a-zA-Z]//g')
    [ -n "$command_line" ] || fail "no Exec in $entry"
    log="$HOME/.local/share/Halvik CRM/app.log"
    rm -rf "$(dirname "$log")"  # a kept system's earlier run
    say "starting '$command_line' from $entry"
    $command_line >"$HOME/shell.log" 2>&1 &
    pid=$!
    seen=
    deadline=$((SECONDS + wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if grep -q '"GET / HTTP/1.1" 200 .*HalvikCRMApp' "$log" 2>/dev/null; then
            seen=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$seen" ]; then
        echo "--- program output" >&2
        cat "$HOME/shell.log" >&2
        echo "--- $log" >&2
        cat "$log" >&2 2>/dev/null || echo "(none)" >&2
        kill "$pid" 2>/dev/null
        fail "the demo backend saw no GET / from HalvikCRMApp within $wait_seconds s"
    fi
    grep '"GET / HTTP/1.1" 200 .*HalvikCRMApp' "$log" | head -n 1
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    echo "--- program output"
    cat "$HOME/shell.log"
    [ "$status" -eq 0 ] || fail "the program exited with $status after SIGTERM"
    for cmdline in /proc/[0-9]*/cmdline; do
        if tr '\0' ' ' 2>/dev/null <"$cmdline" | grep -q 'demo_crm.py'; then
            fail "the demo backend still runs after the program ended: $cmdline"
        fi
    done
    say "SIGTERM: exit status 0, no backend left"
    exit 0
fi

# --- inside the fresh system, as root: a user and a session for the check ------------------------
if [ "${1:-}" = --chroot ]; then
    id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
    exec setpriv --reuid="$user" --regid="$user" --init-groups --reset-env \
        env HOME=/home/$user USER=$user LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin \
        xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
        dbus-run-session -- /bin/bash "$0" --session
fi

# --- on this machine --------------------------------------------------------------------------
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"
for tool in unshare:util-linux ip:iproute2 dpkg-deb:dpkg; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done
if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
        fail "debootstrap is missing and could not be installed (Debian package debootstrap)"
fi

started=$(date +%s)
debs=("$@")
if [ ${#debs[@]} -eq 0 ]; then
    build="$root_dir/build-pkg"
    say "building the packages in $build"
    cmake -S "$root_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVIK_SANITIZE=OFF \
        -DHALVIK_TESTS=OFF >/dev/null
    cmake --build "$build" >/dev/null
    rm -f "$build"/*.deb
    (cd "$build" && cpack >/dev/null)
    debs=("$build"/*.deb)
fi
for deb in "${debs[@]}"; do
    [ -f "$deb" ] || fail "no such package: $deb"
    say "package $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version): Depends: $(dpkg-deb -f "$deb" Depends)"
done

# The first Debian mirror apt uses here (deb822 or one-line sources).
mirror=${HALVIK_MIRROR:-$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^URIs:/ {print $2}' | grep -v security | head -n 1)}
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\?\(http[^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list 2>/dev/null |
    head -n 1)
[ -n "$mirror" ] || fail "no Debian mirror found in /etc/apt/sources.list*; set HALVIK_MIRROR"

work=$(mktemp -d /var/tmp/halvik-install.XXXXXX)
system="$work/root"
cleanup() {
    # Mounts live in private namespaces that ended with their commands; refuse to delete through one.
    if grep -q " $work" /proc/self/mountinfo; then
        echo "install test: $work still has mounts; not removed" >&2
    elif [ "${HALVIK_KEEP_ROOT:-}" = 1 ]; then
        echo "install test: system kept in $system"
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

say "debootstrap bookworm from $mirror"
# In a mount namespace of its own, so that nothing it mounts outlives it.
unshare --mount --propagation private \
    debootstrap --variant=minbase bookworm "$system" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed (log above)"; }
after_debootstrap=$(date +%s)

cp /etc/resolv.conf "$system/etc/resolv.conf"
mkdir -p "$system/tmp/debs"
cp "${debs[@]}" "$system/tmp/debs/"
cp "$self" "$system/tmp/install_test.sh"

# in_system [--net] -- COMMAND...: runs COMMAND chrooted into the fresh system with /proc, /dev and a
# private /dev/shm mounted, in a mount and process namespace that ends with it; with --net, in a network
# namespace of its own too, where only loopback is up. The sh stays the namespace's process 1: Xvfb
# tells a parent that it is ready only when that parent is not process 1, so xvfb-run must not be it.
in_system() {
    local options=() loopback=
    if [ "$1" = --net ]; then
        options=(--net)
        loopback=1
        shift
    fi
    shift
    unshare --mount --pid --fork --propagation private "${options[@]}" /bin/sh -c '
        system=$1 loopback=$2
        shift 2
        [ -z "$loopback" ] || ip link set lo up || exit 1
        mount -t proc proc "$system/proc" &&
        mount --bind /dev "$system/dev" &&
        mount -t tmpfs -o mode=1777 shm "$system/dev/shm" &&
        mount -t devpts -o newinstance,ptmxmode=0666 devpts "$system/dev/pts" || exit 1
        chroot "$system" "$@"
        status=$?
        exit $status' in_system "$system" "$loopback" "$@"
}

say "apt-get install the packages (no recommends: Depends alone must be enough)"
before=$(in_system -- dpkg-query -W -f='${Package}\n' | sort)
in_system -- env DEBIAN_FRONTEND=noninteractive sh -c \
    'apt-get update -qq && apt-get install -y -q --no-install-recommends /tmp/debs/*.deb' \
    >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; fail "apt-get install of the packages failed"; }
say "apt-get: $(grep -E '^(Need to get|After this operation)' "$work/apt.log" | tr '\n' ' ')"
pulled=$(in_system -- dpkg-query -W -f='${Package}\n' | sort | comm -13 <(echo "$before") -)
say "apt-get pulled $(echo "$pulled" | wc -l) packages, among them: $(echo "$pulled" |
    grep -E '^(libwebkit2gtk-4.1-0|libgtk-3-0|libsoup-3.0-0|libjavascriptcoregtk-4.1-0|python3)$' | tr '\n' ' ')"
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libsoup-3.0-0 python3; do
    echo "$pulled" | grep -qx "$needed" || fail "apt-get did not pull $needed"
done
# Every library the program links must now resolve.
missing=$(in_system -- ldd /usr/bin/halvik-crm | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries after the install: $missing"

say "apt-get install xvfb xauth dbus for the check"
in_system -- env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends xvfb xauth dbus >>"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log" >&2; fail "apt-get install xvfb xauth dbus failed"; }
after_install=$(date +%s)

# The check runs without a network of its own but loopback: the default port 8780 is the system's own.
say "running the installed program"
in_system --net -- /bin/bash /tmp/install_test.sh --chroot ||
    fail "the installed program did not pass (output above)"
finished=$(date +%s)
say "PASS in $((finished - started)) s (debootstrap $((after_debootstrap - started)) s," \
    "install $((after_install - after_debootstrap)) s, run $((finished - after_install)) s)"
