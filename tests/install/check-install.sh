#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a prefix of its own and checks one part of what a packager ships:
#   check-install.sh BUILD LIBDIR gui|nogui layout|run|window|desktop|icons
# LIBDIR is the configured library directory below the prefix (lib, or a multiarch one); a build
# without the window ships the program, its sound and nothing for a desktop.
set -euo pipefail
build=$1 libdir=$2 window=$3 part=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (scripts/install-deps.sh installs it)"; }
has_file() { [ -f "$prefix/$1" ] || fail "$1 is not installed"; }
has_gui() { [ "$window" = gui ]; }

app_id=example.brimwell.corvale
sizes=(16 32 48 64 128)

case "$part" in
layout)
    has_file bin/corvale
    [ -x "$prefix/bin/corvale" ] || fail "bin/corvale is not executable"
    # The sound goes under share, where the program looks next to a build tree's place for it.
    has_file share/corvale/sounds/beep.wav
    [ ! -e "$prefix/bin/beep.wav" ] || fail "beep.wav is still installed into bin"
    # Uncompressed: compressing is the packager's step.
    has_file share/man/man1/corvale.1
    if has_gui; then
        has_file "$libdir/corvale/corvale-window.so"
        has_file share/corvale/help/index.html
        has_file share/corvale/help/help.css
    fi
    ;;
run)
    # The installed program alone, away from the build tree.
    cd "$prefix"
    version=$("$prefix/bin/corvale" --version) || fail "--version exited with $?"
    grep -q '0\.1\.0' <<<"$version" || fail "--version printed: $version"
    report=$("$prefix/bin/corvale" --report connections) || fail "--report connections exited with $?"
    [ -n "$report" ] || fail "--report connections printed nothing"
    ;;
window)
    has_gui || { echo "built without the window"; exit 0; }
    # A platform that does not exist gets past the display check into the toolkit: its complaint
    # shows that the installed program found and entered its window module.
    work=$(mktemp -d -p "$prefix")
    cd "$work"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=corvale-no-such-platform \
          CORVALE_REGISTRY="$work/registry.reg" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
          timeout 60 "$prefix/bin/corvale" 2>&1) && fail "the window opened on a platform that does not exist"
    grep -q 'cannot open the window' <<<"$out" && fail "the window module was not found: $out"
    grep -qi 'platform plugin' <<<"$out" || fail "the toolkit did not start: $out"
    ;;
desktop)
    has_gui || { echo "built without the window"; exit 0; }
    need desktop-file-validate
    need appstreamcli
    has_file share/applications/corvale.desktop
    has_file "share/metainfo/$app_id.metainfo.xml"
    desktop-file-validate "$prefix/share/applications/corvale.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
    grep -qx 'Categories=Network;Monitor;' "$prefix/share/applications/corvale.desktop" ||
        fail "the desktop entry's categories"
    grep -q '<launchable type="desktop-id">corvale.desktop</launchable>' \
        "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo does not launch the desktop entry"
    ;;
icons)
    has_gui || { echo "built without the window"; exit 0; }
    need identify
    has_file share/icons/hicolor/scalable/apps/corvale.svg
    has_file share/icons/hicolor/symbolic/apps/corvale-symbolic.svg
    for size in "${sizes[@]}"; do
        png=share/icons/hicolor/${size}x${size}/apps/corvale.png
        has_file "$png"
        got=$(identify -format '%m %wx%h' "$prefix/$png")
        [ "$got" = "PNG ${size}x${size}" ] || fail "$png is $got"
    done
    ;;
*)
    fail "unknown part $part"
    ;;
esac
echo "ok: $part"
