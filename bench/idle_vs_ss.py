#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Idle CPU of the connections window at its default refresh (1 s) over N real sockets, against a
peer doing the same work each second: `ss -tan` run once a second. The two run in alternating
blocks, never at the same time (concurrent dumps contend on the kernel's bucket locks): the window
is stopped (SIGSTOP) while ss runs. The window's CPU is that of all its threads, from
/proc/PID/stat; ss's from wait4. Needs root, Xvfb, ss, ip and nsenter.

usage: idle_vs_ss.py CORVALE SOCKET_LOAD [--sockets N] [--block SECONDS] [--rounds N] [--warmup SECONDS]

The sockets (corvale_socket_load --mixed) live in a network namespace with tables of its own."""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def run(*argv):
    subprocess.run(argv, check=True)


def process_cpu(pid):
    """User + system seconds of every thread of the process so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def ss_block(namespace, seconds):
    """Runs ss -tan once a second for the block; answers its CPU seconds."""
    cpu = 0.0
    start = time.monotonic()
    tick = 0
    while time.monotonic() - start < seconds:
        child = subprocess.Popen(["nsenter", "--net=/run/netns/" + namespace, "ss", "-tan"],
                                 stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        cpu += usage.ru_utime + usage.ru_stime
        tick += 1
        time.sleep(max(0.0, start + tick - time.monotonic()))
    return cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvale")
    parser.add_argument("load")
    parser.add_argument("--sockets", type=int, default=100000)
    parser.add_argument("--block", type=float, default=30)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--warmup", type=float, default=10)
    args = parser.parse_args()
    for tool in ("Xvfb", "ss", "ip", "nsenter"):
        if not shutil.which(tool):
            print("idle_vs_ss: %s is missing" % tool, file=sys.stderr)
            return 2

    base = "corvale-idle-%d" % os.getpid()
    parent, namespace = base + "-parent", base + "-own"
    work = tempfile.mkdtemp(prefix="corvale-idle-")
    processes = []
    made = []
    try:
        run("ip", "netns", "add", parent)
        made.append(parent)
        run("ip", "netns", "exec", parent, "sysctl", "-q", "-w", "net.ipv4.tcp_child_ehash_entries=262144",
            "net.ipv4.udp_child_hash_entries=65536")
        run("nsenter", "--net=/run/netns/" + parent, "ip", "netns", "add", namespace)
        made.append(namespace)
        run("ip", "-n", namespace, "link", "set", "lo", "up")

        load = subprocess.Popen(["nsenter", "--net=/run/netns/" + namespace, args.load, "--mixed",
                                 str(args.sockets)], stdout=subprocess.PIPE, text=True)
        processes.append(load)
        ready = load.stdout.readline().split()
        if not ready or ready[0] != "ready":
            print("idle_vs_ss: the socket load failed", file=sys.stderr)
            return 1

        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0",
                                 "1280x1024x24"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        processes.append(xvfb)
        os.close(write_fd)
        display = os.read(read_fd, 64).decode().strip()
        os.close(read_fd)

        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".config"))
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   CORVALE_REGISTRY=os.path.join(work, "registry.reg"), DISPLAY=":" + display,
                   QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        window = subprocess.Popen(["nsenter", "--net=/run/netns/" + namespace, args.corvale], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(window)
        time.sleep(args.warmup)
        if window.poll() is not None:
            print("idle_vs_ss: the window ended with %d" % window.returncode, file=sys.stderr)
            return 1

        print("%-6s %-22s %-22s %s" % ("round", "window (% of a core)", "ss -tan each s (%)", "window/ss"))
        ratios, ours, theirs = [], [], []
        for round_ in range(args.rounds):
            os.kill(window.pid, signal.SIGCONT)
            before = process_cpu(window.pid)
            time.sleep(args.block)
            window_cpu = process_cpu(window.pid) - before
            os.kill(window.pid, signal.SIGSTOP)
            ss_cpu = ss_block(namespace, args.block)
            ours.append(100 * window_cpu / args.block)
            theirs.append(100 * ss_cpu / args.block)
            ratios.append(window_cpu / ss_cpu)
            print("%-6d %-22.1f %-22.1f %.3f" % (round_ + 1, ours[-1], theirs[-1], ratios[-1]))
        print("median %-22.1f %-22.1f %.3f (min %.3f, max %.3f)" % (
            statistics.median(ours), statistics.median(theirs), statistics.median(ratios), min(ratios),
            max(ratios)))
        return 0
    finally:
        for process in reversed(processes):
            try:
                os.kill(process.pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for name in reversed(made):
            subprocess.run(["ip", "netns", "delete", name])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
