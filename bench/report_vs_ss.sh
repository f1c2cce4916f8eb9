#!/usr/bin/env bash
# Times `corvale --report connections --tcp` against `ss -tan4` over 20,000 and then 100,000
# loopback TCP sockets (established pairs and their listeners) in a network namespace of its own,
# and prints both means and their ratio. Needs root, hyperfine and ss.
#
# usage: report_vs_ss.sh CORVALE [SOCKET_LOAD]
#   CORVALE      the corvale binary, e.g. build/corvale
#   SOCKET_LOAD  the corvale_socket_load helper (default: bench/corvale_socket_load beside CORVALE)
# Environment: COUNTS (default "20000 100000"), RUNS (default 10).
set -euo pipefail

usage() {
    echo "usage: $0 CORVALE [SOCKET_LOAD]" >&2
    exit 2
}

[ $# -ge 1 ] && [ $# -le 2 ] || usage
corvale=$(realpath -e "$1") || usage
load=${2:-$(dirname "$corvale")/bench/corvale_socket_load}
load=$(realpath -e "$load") || {
    echo "$0: no socket load helper; build the target corvale_socket_load or name it" >&2
    exit 2
}
counts=${COUNTS:-"20000 100000"}
runs=${RUNS:-10}

[ "$(id -u)" -eq 0 ] || { echo "$0: needs root to create a network namespace" >&2; exit 2; }
for tool in hyperfine ss ip python3; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done
"$corvale" --report connections --tcp >/dev/null || {
    echo "$0: $corvale cannot write the connections report" >&2
    exit 2
}

work=$(mktemp -d)
ns=""
load_pid=""

# Each count gets a fresh namespace: the connections of the last one linger in TIME_WAIT.
stop_load() {
    if [ -n "$load_pid" ]; then
        kill "$load_pid" 2>/dev/null || true
        wait "$load_pid" 2>/dev/null || true
        load_pid=""
    fi
    if [ -n "$ns" ]; then
        ip netns delete "$ns" 2>/dev/null || true
        ns=""
    fi
}
cleanup() {
    stop_load
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

printf '%-9s %-14s %-14s %s\n' "sockets" "corvale (ms)" "ss -tan4 (ms)" "corvale/ss"
for n in $counts; do
    ns="corvale-bench-$$-$n"
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    mkfifo "$work/ready.$n"
    ip netns exec "$ns" "$load" "$n" >"$work/ready.$n" &
    load_pid=$!
    read -r ready held <"$work/ready.$n" || true
    if [ "${ready:-}" != "ready" ]; then
        echo "$0: the socket load helper failed for $n sockets" >&2
        exit 1
    fi

    rows=$(ip netns exec "$ns" "$corvale" --report connections --tcp | grep -c '^ *TCP,' || true)
    lines=$(ip netns exec "$ns" ss -Htan4 | wc -l)
    if [ "$rows" -ne "$held" ] || [ "$lines" -ne "$held" ]; then
        echo "$0: expected $held rows, corvale listed $rows and ss $lines" >&2
        exit 1
    fi

    hyperfine --shell=none --warmup 2 --runs "$runs" --output=pipe --style=none \
        --export-json "$work/$n.json" \
        -n corvale "ip netns exec $ns $corvale --report connections --tcp" \
        -n ss "ip netns exec $ns ss -tan4" >/dev/null

    python3 - "$work/$n.json" "$n" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, theirs = results["corvale"], results["ss"]
print("%-9s %-14s %-14s %.2f" % (
    sys.argv[2],
    "%.1f ± %.1f" % (ours["mean"] * 1e3, ours["stddev"] * 1e3),
    "%.1f ± %.1f" % (theirs["mean"] * 1e3, theirs["stddev"] * 1e3),
    ours["mean"] / theirs["mean"]))
EOF
    stop_load
done
