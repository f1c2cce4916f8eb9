#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that Corvale needs. Idempotent and non-interactive; runs as root, or
# through sudo otherwise.
#   install-deps.sh --run   what building and running the program need
#   install-deps.sh         that, and what the tests, benchmarks and screenshots need
set -euo pipefail

run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    qt6-qpa-plugins qt6-wayland libqt6svg6 xdg-utils fontconfig fonts-dejavu-core
    qt6-translations-l10n
    libasound2-dev libasound2-plugins
    libnl-3-dev libnl-route-3-dev libnl-3-200 libnl-route-3-200
    netbase librsvg2-bin
)
test_packages=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    iproute2 iputils-ping procps python3 locales alsa-utils
    xvfb xauth trayer openbox imagemagick hyperfine xdotool x11-utils
    desktop-file-utils appstream libglib2.0-bin clang-format git
    clang-14 libclang-rt-14-dev libcap2-bin
    isc-dhcp-client dnsmasq-base dbus-daemon
    groff-base man-db file lintian debootstrap debian-archive-keyring
)

case "${1:-}" in
    --run) packages=("${run_packages[@]}") ;;
    "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A foreign locale for the tests that check stored dates stay English under any process locale.
if [ "${1:-}" != --run ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
