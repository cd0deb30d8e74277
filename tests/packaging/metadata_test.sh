#!/bin/sh
# The desktop entry, icon and AppStream metadata as `cmake --install` lays them out: each passes Debian's
# validators, and they name each other and the program correctly (the entry's Exec is the installed
# program, its Icon an installed icon, the metadata's launchable the entry, its newest release the
# project's version). The shell's package recommends the spelling dictionaries (CPack's configuration in
# the build tree says what the package will declare).
#   tests/packaging/metadata_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
    command -v "${tool%%:*}" >/dev/null ||
        fail "${tool%%:*} is missing (Debian package ${tool#*:}; scripts/setup.sh installs it)"
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component shell >/dev/null || fail "cmake --install failed"
entry="$prefix/share/applications/com.halvik.CRM.desktop"
metainfo="$prefix/share/metainfo/com.halvik.CRM.metainfo.xml"
[ -f "$entry" ] || fail "no desktop entry at share/applications/com.halvik.CRM.desktop"
[ -f "$metainfo" ] || fail "no metadata at share/metainfo/com.halvik.CRM.metainfo.xml"

# Warnings count: desktop-file-validate exits 0 on them.
report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ] || fail "desktop-file-validate: $report"
# validate-tree also checks that the metadata's launchable entry is installed beside it.
report=$(appstreamcli validate-tree --no-net --strict "$prefix" 2>&1) ||
    fail "appstreamcli validate-tree: $report"

key() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
exec_program=$(key Exec | cut -d ' ' -f 1)
[ -x "$prefix/bin/$exec_program" ] || fail "Exec=$(key Exec) names no program installed in bin/"
icon=$(key Icon)
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon: no scalable icon of that name"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "newest release in the metadata is '$newest', the project is $version"
echo "desktop entry, icon and metadata valid and consistent (Exec=$exec_program, Icon=$icon, release $newest)"

recommends=$(sed -n 's/^set(CPACK_DEBIAN_SHELL_PACKAGE_RECOMMENDS "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
for dictionary in hunspell-ru hunspell-en-us; do
    case ", $recommends," in *", $dictionary,"*) ;; *) fail "the shell's package does not recommend $dictionary: Recommends: $recommends" ;; esac
done
echo "the shell's package recommends: $recommends"
