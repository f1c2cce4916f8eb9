#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `corvale --report connections` against `ss` and against the floor (the dump requests alone,
# corvale_dump_floor) over real loopback sockets: a realistic mix (corvale_socket_load --mixed) in
# a network namespace with a TCP and UDP table of its own, at each count; then the same namespace
# kind on the table that every namespace shares while another namespace holds FOREIGN sockets,
# since every dump walks the sockets of all of them. Whole processes, A and B in turn, median of
# the per-round ratios with min and max, wall and CPU (bench/interleave.py). Needs root.
#
# With SUITE=families (or all) it also times the table reads alone (corvale_table_read): both
# families at once against the IPv4 read, the floor and ss.
#
# usage: report_vs_ss.sh CORVALE [BENCH_DIR]
#   CORVALE    the corvale binary, e.g. build/corvale
#   BENCH_DIR  where corvale_socket_load, corvale_dump_floor and corvale_table_read are (default:
#              bench/ beside CORVALE)
# Environment: COUNTS (default "1000 20000 100000"), SHARED_COUNTS (default "1000 20000"),
# FOREIGN (default 100000, 0 skips the shared-table part), RUNS (default 15), PIPE=1 to send the
# output through a pipe instead of /dev/null, SUITE (report, families or all; default report),
# LOAD (mixed, or mixed6 for half of the pairs pure IPv6; default mixed).
set -euo pipefail

usage() {
    echo "usage: $0 CORVALE [BENCH_DIR]" >&2
    exit 2
}

[ $# -ge 1 ] && [ $# -le 2 ] || usage
corvale=$(realpath -e "$1") || usage
bench=${2:-$(dirname "$corvale")/bench}
load=$(realpath -e "$bench/corvale_socket_load") || {
    echo "$0: no corvale_socket_load in $bench" >&2
    exit 2
}
floor=$(realpath -e "$bench/corvale_dump_floor") || {
    echo "$0: no corvale_dump_floor in $bench" >&2
    exit 2
}
tables=$(realpath -e "$bench/corvale_table_read") || {
    echo "$0: no corvale_table_read in $bench" >&2
    exit 2
}
interleave="$(dirname "$(realpath -e "$0")")/interleave.py"
counts=${COUNTS:-"1000 20000 100000"}
shared_counts=${SHARED_COUNTS:-"1000 20000"}
foreign=${FOREIGN:-100000}
runs=${RUNS:-15}
pipe=()
[ "${PIPE:-0}" = 1 ] && pipe=(--pipe)
suite=${SUITE:-report}
case "$suite" in report | families | all) ;; *) usage ;; esac
load_kind=${LOAD:-mixed}
case "$load_kind" in mixed | mixed6) ;; *) usage ;; esac

[ "$(id -u)" -eq 0 ] || { echo "$0: needs root to create network namespaces" >&2; exit 2; }
for tool in ss ip nsenter python3; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
namespaces=()
loads=()

cleanup() {
    for pid in "${loads[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    # Children before their parent.
    for ((i = ${#namespaces[@]} - 1; i >= 0; i--)); do
        ip netns delete "${namespaces[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# new_namespace NAME [PARENT]: a namespace with loopback up, made from inside PARENT when given (so
# that it gets the tables the parent's child_*hash_entries settings ask for).
new_namespace() {
    if [ $# -eq 2 ]; then
        nsenter --net="/run/netns/$2" ip netns add "$1"
    else
        ip netns add "$1"
    fi
    namespaces+=("$1")
    ip -n "$1" link set lo up
}

# start_load NAMESPACE COUNT: holds COUNT mixed sockets there; sets tcp4 (TCP rows the report lists)
# and udp (UDP rows).
start_load() {
    local fifo="$work/ready.$1"
    mkfifo "$fifo"
    nsenter --net="/run/netns/$1" "$load" "--$load_kind" "$2" >"$fifo" &
    loads+=($!)
    local ready held udp_held pure6
    read -r ready held udp_held pure6 <"$fifo" || true
    if [ "${ready:-}" != "ready" ]; then
        echo "$0: the socket load helper failed for $2 sockets in $1" >&2
        exit 1
    fi
    tcp4=$((held - udp_held - pure6))
    udp=$udp_held
}

# check_rows NAMESPACE: the report lists every socket of the load, and ss agrees on the total.
check_rows() {
    local in=(nsenter --net="/run/netns/$1")
    local report
    report=$("${in[@]}" "$corvale" --report connections)
    local tcp_rows udp_rows ss_lines
    tcp_rows=$(grep -c '^ *TCP,' <<<"$report" || true)
    udp_rows=$(grep -c '^ *UDP,' <<<"$report" || true)
    ss_lines=$("${in[@]}" ss -Htuan | wc -l)
    if [ "$tcp_rows" -ne "$tcp4" ] || [ "$udp_rows" -ne "$udp" ]; then
        echo "$0: expected $tcp4 TCP and $udp UDP rows, the report listed $tcp_rows and $udp_rows" >&2
        exit 1
    fi
    echo "rows: $tcp_rows TCP, $udp_rows UDP in the report; ss -tuan lists $ss_lines sockets"
}

# compare NAMESPACE TITLE 'A' 'B': one interleaved comparison inside the namespace.
compare() {
    local in="nsenter --net=/run/netns/$1"
    echo "-- $2"
    python3 "$interleave" --runs "$runs" "${pipe[@]}" -a "$in $3" -b "$in $4"
}

# families NAMESPACE: the table reads of both families against the IPv4 reads they replace.
families() {
    local ns=$1
    compare "$ns" "TCP tables of both families / IPv4 TCP table" "$tables tcp46" "$tables tcp"
    compare "$ns" "UDP tables of both families / IPv4 UDP table" "$tables udp46" "$tables udp"
    compare "$ns" "TCP tables of both families / floor (one TCP dump)" "$tables tcp46" "$floor tcp"
    compare "$ns" "TCP tables of both families / ss -tan" "$tables tcp46" "ss -tan"
}

measure() {
    local ns=$1
    if [ "$suite" = families ]; then
        families "$ns"
        return
    fi
    compare "$ns" "report --tcp / ss -tan" "$corvale --report connections --tcp" "ss -tan"
    compare "$ns" "report --tcp / ss -tan4" "$corvale --report connections --tcp" "ss -tan4"
    compare "$ns" "report --tcp / floor (one TCP dump)" "$corvale --report connections --tcp" "$floor tcp"
    compare "$ns" "report / ss -tuan" "$corvale --report connections" "ss -tuan"
    compare "$ns" "report / floor (TCP, UDP IPv4 and IPv6 dumps)" "$corvale --report connections" \
        "$floor tcp udp4 udp6"
    compare "$ns" "report --tcp --convert / report --tcp" "$corvale --report connections --tcp --convert" \
        "$corvale --report connections --tcp"
    compare "$ns" "report --tcp --convert / ss -ta4" "$corvale --report connections --tcp --convert" "ss -ta4"
    [ "$suite" = all ] && families "$ns"
    return 0
}

base="corvale-bench-$$"
new_namespace "$base-parent"
ip netns exec "$base-parent" sysctl -q -w net.ipv4.tcp_child_ehash_entries=262144 \
    net.ipv4.udp_child_hash_entries=65536

# Each count gets a fresh namespace: the connections of the last one linger in TIME_WAIT.
for n in $counts; do
    ns="$base-own-$n"
    new_namespace "$ns" "$base-parent"
    echo "== $n sockets, tables of the namespace's own ($(ip netns exec "$ns" sysctl -n net.ipv4.tcp_ehash_entries) TCP buckets)"
    start_load "$ns" "$n"
    check_rows "$ns"
    measure "$ns"
    kill "${loads[-1]}"
    wait "${loads[-1]}" 2>/dev/null || true
    unset 'loads[-1]'
    ip netns delete "$ns"
    unset 'namespaces[-1]'
done

if [ "$foreign" -gt 0 ]; then
    new_namespace "$base-foreign"
    start_load "$base-foreign" "$foreign"
    for n in $shared_counts; do
        ns="$base-shared-$n"
        new_namespace "$ns"
        echo "== $n sockets on the shared tables, another namespace holding $foreign"
        start_load "$ns" "$n"
        check_rows "$ns"
        if [ "$suite" != families ]; then
            compare "$ns" "report --tcp / ss -tan" "$corvale --report connections --tcp" "ss -tan"
            compare "$ns" "report --tcp / floor (one TCP dump)" "$corvale --report connections --tcp" \
                "$floor tcp"
            compare "$ns" "report / ss -tuan" "$corvale --report connections" "ss -tuan"
        fi
        [ "$suite" != report ] && families "$ns"
        kill "${loads[-1]}"
        wait "${loads[-1]}" 2>/dev/null || true
        unset 'loads[-1]'
        ip netns delete "$ns"
        unset 'namespaces[-1]'
    done
fi
