#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Corvale needs.
# Idempotent and non-interactive; runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6svg6 libgl-dev
    libasound2-dev libasound2-plugins alsa-utils
    libnl-3-dev libnl-route-3-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    iproute2 iputils-ping procps netbase python3 locales
    xvfb xauth trayer openbox imagemagick hyperfine xdotool x11-utils
    librsvg2-bin desktop-file-utils fontconfig fonts-dejavu-core
)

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
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
