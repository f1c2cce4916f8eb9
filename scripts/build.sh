#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Corvale into build/ (or $CORVALE_BUILD_DIR); arguments go to CMake's
# configure step, e.g. -DCORVALE_BUILD_TESTS=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${CORVALE_BUILD_DIR:-build}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
# CORVALE_DEBUG_INFO=none or lines builds the default configuration without debug information or
# with line tables only (-g1): CI's builds are read by no debugger, and -g costs them a third.
flags=()
case "${CORVALE_DEBUG_INFO:-}" in
    none) flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG") ;;
    lines) flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG") ;;
    "") ;;
    *) echo "CORVALE_DEBUG_INFO is none or lines" >&2; exit 2 ;;
esac
cmake -S . -B "$build" -G Ninja -DCORVALE_WERROR="$werror" "${flags[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
