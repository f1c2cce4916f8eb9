#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the program under Xvfb (with trayer as the notification area) against the live system, with a
# settings hive of its own, and writes pictures of the window, its views and menus to
# <build>/screenshots/.
#
# Usage: scripts/screenshots.sh [--dark] [--font-scale FACTOR] [build-dir]   (default: build)
#   --dark               the desktop's dark colours
#   --font-scale FACTOR  the desktop's font FACTOR times Qt's 9 pt default (1.25, 1.5, ...)
# Either one takes the window and its views only, with "-dark" and "-fontNNN" in the names. Both come
# to the program as a KDE desktop gives them: Qt's own "kde" platform theme reads them from kdeglobals.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '6,11p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build=build
dark=0
font_scale=
while [ $# -gt 0 ]; do
    case "$1" in
        --dark) dark=1 ;;
        --font-scale) [ $# -ge 2 ] || usage; font_scale=$2; shift ;;
        --font-scale=*) font_scale=${1#--font-scale=} ;;
        -h|--help) usage ;;
        -*) echo "unknown option $1" >&2; usage ;;
        *) build=$1 ;;
    esac
    shift
done
if [ -n "$font_scale" ] && ! [[ "$font_scale" =~ ^[1-9](\.[0-9]+)?$ ]]; then
    echo "--font-scale takes a factor such as 1.5, not '$font_scale'" >&2
    exit 2
fi
program="$build/corvale"
out="$build/screenshots"
[ -x "$program" ] || { echo "no program at $program; build it first" >&2; exit 1; }
for tool in Xvfb trayer xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a display number that no other server holds and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 28 \
    --transparent false --tint 0xd0d0d0 >"$work/trayer.log" 2>&1 &
pids+=($!)
sleep 1

export CORVALE_REGISTRY="$work/registry.reg"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
app_pid=

start() {
    "$program" >"$work/corvale.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    window=$(xdotool search --sync --onlyvisible --name '^Corvale$' | head -1)
    # There is no window manager to give the window the keyboard.
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 2 # first refresh and paint
}
stop() {
    kill -TERM "$app_pid"
    wait "$app_pid" || { echo "corvale exited with $?" >&2; cat "$work/corvale.log" >&2; exit 1; }
}
shot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }
# The window alone, at the 16:9 size that software centres show.
window_shot() { import -window "$window" "$out/$1.png"; echo "$out/$1.png"; }
# The main window's three lists, each once refreshed.
view_shots() {
    xdotool windowsize "$window" 1024 576
    # The pointer off the toolbar, whose prompt would stay in the status bar.
    origin
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 3 / 4))
    sleep 1.5
    window_shot "window-connections$1"
    for spec in statistics:2 system:3; do
        xdotool key --clearmodifiers "alt+${spec##*:}"; sleep 1.5; window_shot "window-${spec%%:*}$1"
    done
    xdotool key --clearmodifiers alt+1; sleep 0.3
}
escape() { xdotool key Escape; sleep 0.3; }

# Where a widget sits: the program has no probes, so positions are found from the window's origin.
origin() { eval "$(xdotool getwindowgeometry --shell "$window")"; }

# A dark desktop or a larger font: the desktop's settings as Qt's KDE platform theme reads them.
if [ "$dark" = 1 ] || [ -n "$font_scale" ]; then
    suffix=
    config="$work/config"
    mkdir -p "$config"
    {
        if [ -n "$font_scale" ]; then
            points=$(awk -v f="$font_scale" 'BEGIN { printf "%g", 9 * f }')
            percent=$(awk -v f="$font_scale" 'BEGIN { printf "%d", f * 100 + 0.5 }')
            suffix="-font$percent"
            printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n\n' "$points"
        fi
        if [ "$dark" = 1 ]; then
            suffix="-dark$suffix"
            # KDE's Breeze Dark.
            printf '[Colors:Window]\nBackgroundNormal=49,54,59\nForegroundNormal=252,252,252\n\n'
            printf '[Colors:View]\nBackgroundNormal=35,38,41\nBackgroundAlternate=40,44,48\nForegroundNormal=252,252,252\n\n'
            printf '[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=252,252,252\n\n'
            printf '[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n\n'
            printf '[Colors:Tooltip]\nBackgroundNormal=49,54,59\nForegroundNormal=252,252,252\n'
        fi
    } >"$config/kdeglobals"
    export XDG_CONFIG_HOME="$config" QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5
    unset QT_STYLE_OVERRIDE QT_FONT_DPI QT_SCALE_FACTOR
    start
    shot "main$suffix"
    xdotool key --clearmodifiers alt+v; sleep 0.5; shot "menu-view$suffix"
    escape
    view_shots "$suffix"
    stop
    echo "pictures in $out"
    exit 0
fi

start
origin
shot main

# The main menu, one menu after another, opened by their mnemonics.
for spec in file:f view:v process:p manage:m settings:e help:h; do
    xdotool key --clearmodifiers "alt+${spec##*:}"; sleep 0.5; shot "menu-${spec%%:*}"
    escape
done

# The View menu's submenus.
xdotool key --clearmodifiers alt+v; sleep 0.4
for sub in connections statistics system; do
    xdotool key Right; sleep 0.4; shot "menu-view-$sub"
    xdotool key Left Down; sleep 0.2
done
escape

# The list's context menu.
xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 3; sleep 0.5; shot menu-context-connections
escape

# The toolbar's drop-down arrow of Connect (the one view of this build), right of its button.
xdotool mousemove $((X + 204)) $((Y + 50)) click 1; sleep 0.5; shot menu-drop-connect
escape

# The tray icon's menu: the icon sits at the panel's right end.
tray=$(xdotool search --name '^panel$' 2>/dev/null | head -1 || true)
if [ -n "$tray" ]; then
    eval "$(xdotool getwindowgeometry --shell "$tray" | sed 's/^/T/')"
    xdotool mousemove $((TX + TWIDTH - 12)) $((TY + THEIGHT / 2)) click 3; sleep 0.6; shot menu-tray
    escape
fi

# Hovering a toolbar button puts its prompt into the status bar and shows its tooltip.
xdotool mousemove $((X + 30)) $((Y + 60)); sleep 1.5; shot toolbar-hover
stop

# The toolbar without captions, and the view bar on the System folder.
python3 - "$CORVALE_REGISTRY" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
text = text.replace('"Option.Interface.Toolbar Text"=hex:01', '"Option.Interface.Toolbar Text"=hex:00')
text = re.sub(r'"MainFrame.Folder"=dword:[0-9a-f]+', '"MainFrame.Folder"=dword:00000002', text)
open(path, "w", encoding="latin-1").write(text)
PY
start
shot toolbar-no-captions
stop

# The view bar hidden.
python3 - "$CORVALE_REGISTRY" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
text = text.replace('"MainFrame.Show ViewBar"=hex:01', '"MainFrame.Show ViewBar"=hex:00')
open(path, "w", encoding="latin-1").write(text)
PY
start
shot viewbar-hidden
stop

# The window and its three lists for the software centre's page, as a first start shows them.
python3 - "$CORVALE_REGISTRY" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
text = text.replace('"MainFrame.Show ViewBar"=hex:00', '"MainFrame.Show ViewBar"=hex:01')
text = text.replace('"Option.Interface.Toolbar Text"=hex:00', '"Option.Interface.Toolbar Text"=hex:01')
text = re.sub(r'"MainFrame.Folder"=dword:[0-9a-f]+', '"MainFrame.Folder"=dword:00000000', text)
open(path, "w", encoding="latin-1").write(text)
PY
start
view_shots ""
stop

# Started minimised with hiding on: only the tray icon is left; a left click on it brings the window back.
python3 - "$CORVALE_REGISTRY" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
text = text.replace('"Option.General.Minimize"=hex:00', '"Option.General.Minimize"=hex:01')
text = text.replace('"Option.Interface.Hide"=hex:00', '"Option.Interface.Hide"=hex:01')
text = text.replace('"MainFrame.Show ViewBar"=hex:00', '"MainFrame.Show ViewBar"=hex:01')
open(path, "w", encoding="latin-1").write(text)
PY
"$program" >"$work/corvale.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
sleep 3
shot tray-only
if [ -n "$tray" ]; then
    xdotool mousemove $((TX + TWIDTH - 12)) $((TY + THEIGHT / 2)) click 1; sleep 1.5; shot tray-restored
fi
stop
echo "pictures in $out"
