#!/usr/bin/env bash
# Configures and builds Corvale into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -G Ninja -DCORVALE_WERROR="$werror" "$@" >/dev/null
cmake --build build -j"$(nproc)"
