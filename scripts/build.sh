#!/usr/bin/env bash
# Configures and builds Corvale into build/ (or $CORVALE_BUILD_DIR); arguments go to CMake's
# configure step, e.g. -DCORVALE_BUILD_TESTS=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${CORVALE_BUILD_DIR:-build}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B "$build" -G Ninja -DCORVALE_WERROR="$werror" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
