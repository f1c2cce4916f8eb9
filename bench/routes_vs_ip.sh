#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the routing table reads (corvale_config_read routes, routes6) against `ip route show table
# main` of the same family, over COUNT routes of each family through a gateway in a network
# namespace of their own (added with ip -batch), at each count. Whole processes, A and B in turn,
# median of the per-round ratios with min and max, wall and CPU (bench/interleave.py). Needs root.
#
# usage: routes_vs_ip.sh [BENCH_DIR]
#   BENCH_DIR  where corvale_config_read is (default: build/bench)
# Environment: COUNTS (default "1000 10000"), RUNS (default 15), PIPE=1 to send the output through a
# pipe instead of /dev/null.
set -euo pipefail

[ $# -le 1 ] || { echo "usage: $0 [BENCH_DIR]" >&2; exit 2; }
bench=${1:-build/bench}
read_tables=$(realpath -e "$bench/corvale_config_read") || {
    echo "$0: no corvale_config_read in $bench" >&2
    exit 2
}
interleave="$(dirname "$(realpath -e "$0")")/interleave.py"
counts=${COUNTS:-"1000 10000"}
runs=${RUNS:-15}
pipe=()
[ "${PIPE:-0}" = 1 ] && pipe=(--pipe)

[ "$(id -u)" -eq 0 ] || { echo "$0: needs root to create network namespaces" >&2; exit 2; }
for tool in ip nsenter python3; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
ns=corvale-routes-$$
cleanup() {
    ip netns delete "$ns" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" -batch - <<LINKS
link add a0 type veth peer name b0
link set a0 up
link set b0 up
addr add 10.1.0.1/24 dev a0
addr add 2001:db8:1::1/64 dev a0 nodad
LINKS

added=0
in="nsenter --net=/run/netns/$ns"
for count in $counts; do
    # 10.B.b.0/24 and 2001:db8:B:b::/64 for the routes not there yet.
    python3 - "$added" "$count" >"$work/routes" <<'PY'
import sys
for i in range(int(sys.argv[1]), int(sys.argv[2])):
    block, prefix = 2 + i // 256, i % 256
    print(f"route add 10.{block}.{prefix}.0/24 via 10.1.0.2 metric 10")
    print(f"route add 2001:db8:{block:x}:{prefix:x}::/64 via 2001:db8:1::2 metric 10")
PY
    ip -n "$ns" -batch "$work/routes"
    added=$count
    echo "== $count routes of each family: $($in "$read_tables" routes routes6 | tr '\n' ' ')"
    echo "-- IPv4: corvale_config_read routes (A) against ip -4 route show table main (B)"
    python3 "$interleave" --runs "$runs" "${pipe[@]}" -a "$in $read_tables routes" \
        -b "$in ip -4 route show table main"
    echo "-- IPv6: corvale_config_read routes6 (A) against ip -6 route show table main (B)"
    python3 "$interleave" --runs "$runs" "${pipe[@]}" -a "$in $read_tables routes6" \
        -b "$in ip -6 route show table main"
done
