#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times a refresh of the TCP tables with their owning processes (corvale_owner_read) against
# `ss -tanp` over SOCKETS loopback TCP sockets held by HOLDERS processes, in a network namespace
# with a TCP table of its own. Whole processes, A and B in turn, median of the per-round ratios
# with min and max, wall and CPU (bench/interleave.py):
#   cold   one refresh in a fresh process: every process's descriptor table is walked
#   warm   ten refreshes against one (subtract: the cost of nine cached refreshes)
#   plain  one refresh against the read of both TCP tables alone (corvale_table_read tcp46): what
#          the inodes, traffic and owners add
# Needs root.
#
# usage: owners_vs_ss.sh [BENCH_DIR]
#   BENCH_DIR  where corvale_socket_load, corvale_owner_read and corvale_table_read are (default:
#              build/bench)
# Environment: SOCKETS (default 20000), HOLDERS (default 50), RUNS (default 15), PIPE=1 to send
# the output through a pipe instead of /dev/null.
set -euo pipefail

bench=$(realpath -e "${1:-build/bench}")
load="$bench/corvale_socket_load"
read_owners="$bench/corvale_owner_read"
tables="$bench/corvale_table_read"
for program in "$load" "$read_owners" "$tables"; do
    [ -x "$program" ] || { echo "$0: no $program" >&2; exit 2; }
done
interleave="$(dirname "$(realpath -e "$0")")/interleave.py"
sockets=${SOCKETS:-20000}
holders=${HOLDERS:-50}
runs=${RUNS:-15}
pipe=()
[ "${PIPE:-0}" = 1 ] && pipe=(--pipe)
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root to create network namespaces" >&2; exit 2; }
# Each holder opens as many sockets as its descriptor limit leaves beside the loader's spare ones.
spare=64
per_holder=$(((sockets + holders - 1) / holders + spare))

parent=corvale-owners-parent-$$
ns=corvale-owners-$$
load_pid=
cleanup() {
    [ -n "$load_pid" ] && { kill "$load_pid" 2>/dev/null || true; wait "$load_pid" 2>/dev/null || true; }
    ip netns delete "$ns" 2>/dev/null || true
    ip netns delete "$parent" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The namespace gets a TCP table of its own from its parent's setting.
ip netns add "$parent"
ip netns exec "$parent" sysctl -qw net.ipv4.tcp_child_ehash_entries=262144
nsenter --net="/run/netns/$parent" ip netns add "$ns"
ip -n "$ns" link set lo up
in=(nsenter --net="/run/netns/$ns")

fifo=$(mktemp -u)
mkfifo "$fifo"
"${in[@]}" prlimit --nofile="$per_holder:$per_holder" "$load" "$sockets" >"$fifo" &
load_pid=$!
read -r ready held _ <"$fifo" || true
rm -f "$fifo"
[ "${ready:-}" = ready ] || { echo "$0: the socket load failed" >&2; exit 1; }
processes=$(pgrep -c -P "$load_pid" || true)
echo "sockets: $held held by $((processes)) helper processes of the loader"
"${in[@]}" "$read_owners"
echo "ss -tanp: $("${in[@]}" ss -Htanp | grep -c 'users:') of $("${in[@]}" ss -Htan | wc -l) lines with a process"

echo "-- cold: corvale_owner_read (A) against ss -tanp (B)"
python3 "$interleave" --runs "$runs" "${pipe[@]}" -a "${in[*]} $read_owners" -b "${in[*]} ss -tanp"
echo "-- warm: corvale_owner_read 10 (A) against corvale_owner_read 1 (B)"
python3 "$interleave" --runs "$runs" "${pipe[@]}" -a "${in[*]} $read_owners 10" -b "${in[*]} $read_owners 1"
echo "-- the same against ss -tanp: corvale_owner_read 10 (A) against ss -tanp (B)"
python3 "$interleave" --runs "$runs" "${pipe[@]}" -a "${in[*]} $read_owners 10" -b "${in[*]} ss -tanp"
echo "-- plain: corvale_owner_read (A) against corvale_table_read tcp46 (B)"
python3 "$interleave" --runs "$runs" "${pipe[@]}" -a "${in[*]} $read_owners" -b "${in[*]} $tables tcp46"
