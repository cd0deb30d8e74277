#!/bin/bash
# Installs the Debian packages the shell needs to build, run and test, when any is missing.
# Usage: scripts/setup.sh            (called by scripts/run.sh and scripts/test.sh)
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libx11-dev
    libayatana-appindicator3-dev
    libgtest-dev libgmock-dev
    clang libclang-rt-14-dev libssl-dev
    python3 bash
    xvfb xauth dbus dbus-x11 openbox xdotool wmctrl imagemagick x11-utils dpkg-dev file
    desktop-file-utils appstream weston
    fonts-dejavu-core fonts-dejavu-extra
    bubblewrap xdg-dbus-proxy
    hunspell-en-us hunspell-ru python3-gi gir1.2-gtk-3.0
    at-spi2-core gir1.2-atspi-2.0
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
