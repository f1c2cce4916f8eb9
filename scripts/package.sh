#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a built tree, by CPack from that tree's install:
#   package.sh [build-dir]    (default build/; scripts/build.sh makes one)
# The .deb goes into <build-dir>/package/, and its path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "$build is not a configured build tree (scripts/build.sh makes one)" >&2
    exit 2
fi
for tool in cpack dpkg-shlibdeps file strip gzip; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh --run installs it)" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
# Up to date first: CPack installs what is there and builds nothing.
cmake --build "$build" >&2
out=$build/package
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out") >"$build/package.log" 2>&1 || {
    cat "$build/package.log" >&2
    echo "cpack failed; its output is above and in $build/package.log" >&2
    exit 1
}
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no .deb (see $build/package.log)" >&2; exit 1; }
echo "${debs[0]}"
