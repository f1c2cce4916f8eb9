#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the manual page and the program's --help say the same:
    check-manpage.py PROGRAM MANPAGE           the real page against the real --help
    check-manpage.py --mutations PROGRAM MANPAGE
                                               each known slip, made in a copy, must be caught
Both ways: every option (the toolkit's window options included) and every report of --help is an
entry of the page's OPTIONS, and no entry there is missing from --help; each number's bounds and
default are the same; the synopses name the same options; the page carries the program's version;
groff and man read it without a warning."""
import re
import shutil
import subprocess
import sys

DASH_WORD = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*|--)(?![\w-])")
REPORT = re.compile(r"--report\s+([a-z]+)")
BOUNDS = re.compile(r"\((\d[^()]*default [^()]*)\)")


def roff_text(line):
    """A roff line as the words it shows: font changes dropped, escapes as their characters, and
    the alternating-font macros' arguments joined as they print."""
    for escape, char in ((r"\-", "-"), (r"\(dq", '"'), (r"\(aq", "'"), (r"\e", "\\"), (r"\:", ""), (r"\&", "")):
        line = line.replace(escape, char)
    line = re.sub(r"\\f[BIRP]", "", line)
    macro = re.match(r"\.([A-Z]{1,2})\b\s*(.*)", line)
    if not macro:
        return line
    name, rest = macro.groups()
    args = re.findall(r'"([^"]*)"|(\S+)', rest)
    words = [quoted or plain for quoted, plain in args]
    if name in ("BR", "RB", "BI", "IB", "IR", "RI"):
        return "".join(words)
    return " ".join(words)


def sections(page):
    """The page's sections by heading, each a list of (macro or None, text)."""
    result = {}
    current = None
    for raw in page.splitlines():
        if raw.startswith('.\\"'):
            continue
        if raw.startswith(".SH "):
            current = result.setdefault(raw[4:].strip().strip('"'), [])
            continue
        if current is None:
            continue
        macro = re.match(r"\.([A-Z]{1,2})\b", raw)
        current.append((macro.group(1) if macro else None, roff_text(raw)))
    return result


def man_entries(options):
    """The OPTIONS entries: tag text -> body text."""
    entries = {}
    tag = None
    expect_tag = False
    for macro, text in options:
        if macro == "TP":
            expect_tag = True
            tag = None
        elif macro in ("SS", "PP", "SH"):
            tag = None
            expect_tag = False
        elif expect_tag:
            tag = text
            entries[tag] = ""
            expect_tag = False
        elif tag is not None:
            entries[tag] += " " + text
    return entries


def help_entries(usage):
    """The option column of --help: first-column text -> its description lines."""
    entries = {}
    last = None
    for line in usage.splitlines():
        m = re.match(r"^  (-\S.*?)(?:\s{2,}(.*))?$", line)
        if m:
            last = m.group(1)
            entries[last] = m.group(2) or ""
        elif last is not None and re.match(r"^\s{3,}\S", line):
            entries[last] += " " + line.strip()
        else:
            last = None
    return entries


def help_window_options(usage):
    m = re.search(r"Window options.*?:(.*)", usage, re.S)
    return set(DASH_WORD.findall(m.group(1))) if m else set()


def dash_words(texts):
    return {w for t in texts for w in DASH_WORD.findall(t)}


def reports(texts):
    return {r for t in texts for r in REPORT.findall(t)}


def bounds_by_option(entries):
    """Each entry's single option and the bounds its text gives."""
    result = {}
    for tag, body in entries.items():
        words = DASH_WORD.findall(tag)
        found = BOUNDS.findall(body)
        if len(words) == 1 and found:
            result[words[0]] = found[0]
    return result


def check(usage, version, page_path):
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    problems = []
    parts = sections(page)
    for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"):
        if name not in parts:
            problems.append(f"the page has no {name} section")
    man = man_entries(parts.get("OPTIONS", []))
    hlp = help_entries(usage)

    man_opts = dash_words(man)
    help_opts = dash_words(hlp) | help_window_options(usage)
    for word in sorted(help_opts - man_opts):
        problems.append(f"{word} is in --help but not in the page's OPTIONS")
    for word in sorted(man_opts - help_opts):
        problems.append(f"{word} is in the page's OPTIONS but not in --help")

    man_reports, help_reports = reports(man), reports(hlp)
    for name in sorted(help_reports - man_reports):
        problems.append(f"--report {name} is in --help but not in the page's OPTIONS")
    for name in sorted(man_reports - help_reports):
        problems.append(f"--report {name} is in the page's OPTIONS but not in --help")

    man_bounds, help_bounds = bounds_by_option(man), bounds_by_option(hlp)
    for word, text in sorted(help_bounds.items()):
        if man_bounds.get(word) != text:
            problems.append(f"{word}: --help says ({text}), the page {man_bounds.get(word) or 'nothing'}")

    synopsis = " ".join(text for _, text in parts.get("SYNOPSIS", []))
    usage_lines = usage.split("\n\n", 1)[0]
    if dash_words([synopsis]) != dash_words([usage_lines]):
        problems.append(f"the synopses differ: the page {sorted(dash_words([synopsis]))}, "
                        f"--help {sorted(dash_words([usage_lines]))}")

    th = re.search(r'^\.TH .*"Corvale ([^"]+)"', page, re.M)
    if not th or th.group(1) != version:
        problems.append(f"the page's version is {th.group(1) if th else 'missing'}, the program's {version}")

    if shutil.which("groff"):
        run = subprocess.run(["groff", "-man", "-ww", "-z", page_path], capture_output=True, text=True)
        if run.returncode != 0 or run.stderr:
            problems.append("groff: " + (run.stderr.strip() or f"exit {run.returncode}"))
    if shutil.which("man"):
        run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page_path], capture_output=True,
                             text=True, env={"MANWIDTH": "80", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        if run.returncode != 0 or run.stderr:
            problems.append("man: " + (run.stderr.strip() or f"exit {run.returncode}"))
    return problems


def program_texts(program):
    usage = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    version = subprocess.run([program, "--version"], capture_output=True, text=True, check=True).stdout
    return usage, version.split()[-1]


# Slips that the check is there for, each made in a copy of the page (or of --help).
MUTATIONS = [
    ("an option left out of the page", "page", lambda s: re.sub(r"\.TP\n\.B \\-\\-process\n", ".PP\n", s)),
    ("a report left out of the page", "page",
     lambda s: re.sub(r"\.TP\n\.B \\-\\-report system\n", ".PP\n", s)),
    ("an option the program does not have", "page", lambda s: s.replace(".SS Window options",
                                                                         ".TP\n.B \\-\\-quiet\nNo lines.\n.SS Window options")),
    ("a new option in --help only", "help", lambda s: s.replace("  -h, --help", "  --all                 every table\n  -h, --help")),
    ("a changed default", "page", lambda s: s.replace("default 30)", "default 20)")),
    ("an old version", "page", lambda s: re.sub(r'"Corvale [^"]+"', '"Corvale 0.0.9"', s)),
    ("a roff mistake", "page", lambda s: s.replace(".SH EXAMPLES", ".SH EXAMPLES\n.XY broken")),
]


def main(argv):
    mutations = argv[1:2] == ["--mutations"]
    args = argv[2:] if mutations else argv[1:]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program, page_path = args
    usage, version = program_texts(program)
    if not mutations:
        problems = check(usage, version, page_path)
        for p in problems:
            print("FAIL:", p, file=sys.stderr)
        if not problems:
            print("ok: the page and --help agree")
        return 1 if problems else 0

    import tempfile
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    missed = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, target, change in MUTATIONS:
            copy = f"{tmp}/corvale.1"
            changed_page = change(page) if target == "page" else page
            changed_usage = change(usage) if target == "help" else usage
            if changed_page == page and changed_usage == usage:
                missed.append(f"{name}: the fixture no longer applies to the page")
                continue
            with open(copy, "w", encoding="utf-8") as f:
                f.write(changed_page)
            problems = check(changed_usage, version, copy)
            print(f"{name}: {'; '.join(problems) if problems else 'NOT CAUGHT'}")
            if not problems:
                missed.append(name)
    for m in missed:
        print("FAIL:", m, file=sys.stderr)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
