#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when an include runs against the layers: platform/ < core/ < gui/, Qt only in gui/, the
system's networking and sound headers only in platform/, and no two files including each other."""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

# Rank of each folder; a file may include files of its own folder and of folders ranked lower.
# Subsystem folders of one layer share a rank and may use one another.
FIXED = {"platform": 0, "core/shared": 1, "core/app": 3, "gui/widgets": 4, "gui/app": 6}
SUBSYSTEM = {"core": 2, "gui": 5}
QT_FREE_BELOW = 4
SYSTEM_ONLY = re.compile(r"<(linux/|netinet/|netlink/|arpa/|net/|alsa/|ifaddrs\.h|netdb\.h)")
QT = re.compile(r"<Q[A-Za-z]*(/|>)|<qt|\.moc\"")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]+[>"])', re.M)


def folder_of(rel):
    parts = rel.split("/")
    if parts[0] == "platform":
        return "platform"
    if parts[0] in SUBSYSTEM and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return None


def rank(folder):
    if folder in FIXED:
        return FIXED[folder]
    return SUBSYSTEM[folder.split("/")[0]]


def main():
    faults = []
    edges = {}
    for top in ("platform", "core", "gui"):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), ROOT)
                folder = folder_of(rel)
                if folder is None:
                    faults.append(f"{rel}: outside the layer folders")
                    continue
                with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
                    text = f.read()
                module = os.path.splitext(rel)[0]
                for target in INCLUDE.findall(text):
                    if rank(folder) < QT_FREE_BELOW and QT.search(target):
                        faults.append(f"{rel}: Qt header {target} in a window-free folder")
                    if folder != "platform" and SYSTEM_ONLY.search(target):
                        faults.append(f"{rel}: system header {target} outside platform/")
                    if not target.startswith('"'):
                        continue
                    path = target.strip('"')
                    tfolder = folder_of(path)
                    if tfolder is None:
                        continue
                    if rank(tfolder) > rank(folder):
                        faults.append(f"{rel}: includes {path} of a higher layer")
                    tmodule = os.path.splitext(path)[0]
                    if tmodule != module:
                        edges.setdefault(module, set()).add(tmodule)
    for a, targets in sorted(edges.items()):
        for b in sorted(targets):
            if a < b and a in edges.get(b, ()):
                faults.append(f"{a} and {b} include each other")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
