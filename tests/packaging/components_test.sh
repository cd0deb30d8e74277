#!/bin/sh
# The install splits into the two packages' components with nothing left over: "shell" holds the program
# and its desktop files and no backend, "demo" holds the demo backend and tunnel proxy. A file installed
# without a component would be in neither package, and this test names it.
#   tests/packaging/components_test.sh BUILD_DIR
set -u
build=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# files NAME [--component C]: installs into $work/NAME and prints its files, one a line, sorted.
files() {
    name=$1
    shift
    cmake --install "$build" --prefix "$work/$name" "$@" >/dev/null || fail "cmake --install $* failed"
    (cd "$work/$name" && find . -type f | sed 's|^\./||' | sort)
}
files all >"$work/all.txt"
files shell --component shell >"$work/shell.txt"
files demo --component demo >"$work/demo.txt"

sort -u "$work/shell.txt" "$work/demo.txt" | comm -23 "$work/all.txt" - >"$work/orphans.txt"
[ -s "$work/orphans.txt" ] && fail "installed but in no package (no COMPONENT shell or demo): $(cat "$work/orphans.txt")"

expect() {
    grep -qx "$2" "$work/$1.txt" || fail "component $1 lacks $2; it has: $(cat "$work/$1.txt")"
}
for file in bin/halvik-crm share/applications/com.halvik.CRM.desktop \
    share/icons/hicolor/scalable/apps/com.halvik.CRM.svg share/metainfo/com.halvik.CRM.metainfo.xml; do
    expect shell "$file"
done
for file in share/halvik-crm/launcher.sh share/halvik-crm/demo_crm.py bin/tsnet-proxy; do
    expect demo "$file"
done
# A real CRM ships its own launcher.sh: the shell's package must not.
grep -q '^share/halvik-crm/' "$work/shell.txt" && fail "the shell's component holds backend files: $(grep '^share/halvik-crm/' "$work/shell.txt")"
[ -x "$work/demo/share/halvik-crm/launcher.sh" ] || fail "launcher.sh is installed without execute permission"
echo "shell: $(wc -l <"$work/shell.txt") files, demo: $(wc -l <"$work/demo.txt") files, none in no package"
