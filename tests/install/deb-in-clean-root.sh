#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package as a user gets it: lintian on the .deb, then installed with apt into a clean Debian 12
# root (debootstrap, minbase) and run there.
#   deb-in-clean-root.sh DEB
# Needs root and the Debian mirror ($CORVALE_DEBIAN_MIRROR, default http://deb.debian.org/debian).
# The root is made afresh in a folder of its own and removed, with its mounts, however the run ends.
set -euo pipefail
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 DEB" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0 needs root (debootstrap, chroot)" >&2; exit 2; }
deb=$(realpath "$1")
mirror=${CORVALE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
step="starting"
root=""
listener=""
log=$(mktemp)
# A trap may run while a command's own redirection still holds: it reports on this copy of stderr.
exec 3>&2

cleanup() {
    local rc=$?
    trap - EXIT INT TERM
    if [ -n "$listener" ]; then
        kill "$listener" 2>/dev/null || true
        wait "$listener" 2>/dev/null || true
    fi
    if [ -n "$root" ]; then
        # Ours and any that an interrupted debootstrap left, innermost first; a tree with the host's
        # /proc still mounted inside it is never removed.
        awk -v root="$root/" 'index($2, root) == 1 { print $2 }' /proc/self/mounts | sort -r |
            while read -r mounted; do umount "$mounted" || umount -l "$mounted" || true; done
        if awk -v root="$root/" 'index($2, root) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
            echo "FAIL: mounts are left below $root, which is left in place" >&3
            rc=1
        else
            rm -rf --one-file-system "$root"
        fi
    fi
    if [ "$rc" -ne 0 ] && [ -z "$told" ]; then
        echo "FAIL: $step (exit $rc)" >&3
        [ -s "$log" ] && { echo "--- its output:" >&3; tail -n 40 "$log" >&3; }
    fi
    rm -f "$log"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

told=""
fail() {
    echo "FAIL: $step: $*" >&3
    told=1
    exit 1
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

step="lintian on $(basename "$deb")"
# Errors fail; warnings are printed for the reader. A first upload carries no ITP bug to close.
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb" 2>&1 | tee "$log"

step="debootstrap --variant=minbase $suite from $mirror"
root=$(mktemp -d "${TMPDIR:-/var/tmp}/corvale-root.XXXXXX")
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$log" 2>&1 ||
    { [ -f "$root/debootstrap/debootstrap.log" ] && tail -n 20 "$root/debootstrap/debootstrap.log" >>"$log"; exit 1; }
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"

step="apt-get install --no-install-recommends ./$(basename "$deb") in the clean root"
in_root apt-get update -qq >"$log" 2>&1
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" >"$log" 2>&1

step="the installed files"
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
[ -x "$root/usr/bin/corvale" ] || fail "/usr/bin/corvale is not installed"
gzip -t "$root/usr/share/man/man1/corvale.1.gz" || fail "the manual page is not a gzip file"
# Every library the program and its window module need comes with the package's dependencies.
in_root ldd /usr/bin/corvale >"$log" 2>&1
for module in "$root"/usr/lib/corvale/*.so; do
    if [ -e "$module" ]; then
        in_root ldd "${module#"$root"}" >>"$log" 2>&1
    fi
done
! grep 'not found' "$log" || fail "libraries missing in the clean root"

step="corvale --version in the clean root"
out=$(in_root corvale --version 2>"$log")
[ "$out" = "corvale $upstream" ] || fail "it printed '$out', the package is $version"
echo "ok: $out"

step="corvale --report connections in the clean root"
# A listener of this script on each family, which the report must list.
python3 -c '
import socket, time
held = []
for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
    s = socket.socket(family, socket.SOCK_STREAM)
    s.bind((host, 0))
    s.listen()
    held.append(s)
    print(s.getsockname()[1], flush=True)
time.sleep(600)
' >"$root/tmp/ports" &
listener=$!
for _ in $(seq 50); do
    [ "$(wc -l <"$root/tmp/ports")" -eq 2 ] && break
    sleep 0.1
done
read -r -d '' port4 port6 <"$root/tmp/ports" || true
[ -n "$port4" ] && [ -n "$port6" ] || fail "the test's listeners did not start"
report=$(in_root corvale --report connections 2>"$log")
grep -q '^Report: Connections' <<<"$report" || fail "no report heading in: $(head -n 5 <<<"$report")"
grep -Eq "^ *TCP, +127\.0\.0\.1, +$port4, .*LISTEN\$" <<<"$report" ||
    fail "the IPv4 listener on port $port4 is not listed: $(head -n 20 <<<"$report")"
grep -Eq "^ *TCPv6, +::1, +$port6, .*LISTEN\$" <<<"$report" ||
    fail "the IPv6 listener on port $port6 is not listed: $(head -n 20 <<<"$report")"
echo "ok: --report connections lists $(grep -Ec '^ *(TCP|UDP)' <<<"$report") sockets, the test's two listeners among them"

step="the window's toolkit in the clean root"
# A platform that does not exist: the toolkit, loaded from the window module, names the ones it
# has, which the dependencies must have brought (X11 and Wayland).
out=$(in_root env QT_QPA_PLATFORM=corvale-no-such-platform XDG_RUNTIME_DIR=/tmp \
      CORVALE_REGISTRY=/tmp/registry.reg timeout 60 corvale 2>&1) && fail "the window opened on no platform"
grep -qi 'available platform plugins' <<<"$out" || fail "the toolkit did not start: $out"
for platform in xcb wayland; do
    grep -Eiq "available platform plugins are:.*\b$platform\b" <<<"$out" || fail "no $platform platform: $out"
done
echo "ok: the window module loads the toolkit, with the xcb and wayland platforms"
step="done"
