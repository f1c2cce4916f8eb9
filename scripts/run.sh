#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what building and running need, builds the program alone (no tests, no benchmarks) into
# build-run/, and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
CORVALE_BUILD_DIR=build-run bash scripts/build.sh -DCORVALE_BUILD_TESTS=OFF -DCORVALE_BUILD_BENCH=OFF
exec ./build-run/corvale "$@"
