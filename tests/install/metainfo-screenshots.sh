#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the pictures of the window (plain, dark, dark at 1.5 times the font) into <build>/screenshots/
# and checks that every picture the software centre's metadata names is among them, at the size it
# states. Usage: tests/install/metainfo-screenshots.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
metainfo=res/example.brimwell.corvale.metainfo.xml
for args in "" "--dark" "--dark --font-scale 1.5"; do
    # shellcheck disable=SC2086 # the options are words
    bash scripts/screenshots.sh $args "$build" >/dev/null || { echo "screenshots.sh $args failed" >&2; exit 1; }
done
python3 - "$metainfo" "$build/screenshots" <<'PY'
import os, subprocess, sys
import xml.etree.ElementTree as ET
metainfo, folder = sys.argv[1:3]
images = ET.parse(metainfo).getroot().findall("./screenshots/screenshot/image")
if not images:
    sys.exit(f"{metainfo} names no screenshots")
failed = False
for image in images:
    path = os.path.join(folder, os.path.basename(image.text.strip()))
    if not os.path.isfile(path):
        print(f"{path}: named in {metainfo} but not made by scripts/screenshots.sh", file=sys.stderr)
        failed = True
        continue
    size = subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True, text=True,
                          check=True).stdout
    stated = f"{image.get('width')}x{image.get('height')}"
    if size != stated:
        print(f"{path}: {size}, the metadata says {stated}", file=sys.stderr)
        failed = True
print(f"{len(images)} pictures of the metadata in {folder}")
sys.exit(1 if failed else 0)
PY
