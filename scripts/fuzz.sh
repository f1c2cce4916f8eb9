#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz harnesses of tests/fuzz (clang, libFuzzer with ASan and UBSan; only the core and
# the harnesses) into build-fuzz/ and runs each for the given seconds over its seed corpus; a crash,
# leak, hang, undefined behaviour or broken invariant in any of them fails the run.
#   fuzz.sh [seconds]      20 by default; 600 or more when hunting
# Inputs that reach new code stay in build-fuzz/corpus/<name> for the next run; a failing input is
# kept in build-fuzz/crashes/<name>/, and running the harness with that file replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build-fuzz
cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
    echo "fuzz.sh: clang++ not found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCORVALE_FUZZ=ON -DCORVALE_WERROR="$werror" \
    -DCORVALE_BUILD_GUI=OFF -DCORVALE_BUILD_TESTS=OFF -DCORVALE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)"

failed=()
while read -r name; do
    work=$build/corpus/$name
    crashes=$build/crashes/$name
    log=$build/fuzz-$name.log
    mkdir -p "$work" "$crashes"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$crashes/")
    [ -f "tests/fuzz/$name.dict" ] && options+=(-dict="tests/fuzz/$name.dict")
    if "$build/fuzz/fuzz_$name" "${options[@]}" "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $name: ${seconds} s, ${runs:-?} inputs, $(ls "$work" | wc -l) in its corpus"
    else
        failed+=("$name")
        echo "fuzz $name: FAILED (the input is in $crashes/)" >&2
        tail -n 60 "$log" >&2
    fi
done <"$build/fuzzers.txt"

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: ${failed[*]} failed" >&2
    exit 1
fi
