#!/usr/bin/env python3
"""Runs the console probe of the FreeBSD console library on a pseudo-terminal
and checks the screen a terminal shows, as rendered by pyte, or the raw bytes
it received. Arguments: the probe, the topology file, the check. Exit status 0
when every check holds; each failed check is printed."""
import os
import pty
import re
import sys

import pyte

PROBE, TOPOLOGY, CHECK = sys.argv[1:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(scenario, term):
    """The probe's output bytes and exit status on a 80 x 25 pty."""
    pid, fd = pty.fork()
    if pid == 0:
        env = dict(os.environ, TERM=term, ZKT_SIMULATION=TOPOLOGY)
        os.execve(PROBE, [PROBE, scenario], env)
    output = b""
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        output += data
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return output, os.waitstatus_to_exitcode(status)


def render(output):
    screen = pyte.Screen(80, 25)
    pyte.ByteStream(screen).feed(output)
    return screen.display


def screen_checks(term, corner, horizontal, vertical):
    output, status = run("screen", term)
    check(status == 0, "%s: exit status %d" % (term, status))
    rows = render(output)
    # Text at column 75 is cut to five characters; the rest never wraps.
    check(rows[2].endswith("ABCDE") and rows[3][:3] != "FGH", "%s: cut text: %r" % (term, rows[2]))
    check(rows[3][:3] == corner + horizontal + corner.translate({ord("┌"): "┐"}),
          "%s: box corners: %r" % (term, rows[3][:3]))
    check(rows[4][0] == vertical, "%s: vertical bar: %r" % (term, rows[4][:3]))
    # The percent sign survives the repaint (it is not taken as a format).
    check(rows[5][10] == "%", "%s: repainted percent: %r" % (term, rows[5][:12]))
    # 300 and 256 characters both fill the row: the length is not cut to a byte.
    check(rows[6] == "L" * 40 + "x" * 40, "%s: 300 characters: %r" % (term, rows[6]))
    check(rows[7] == "y" * 80, "%s: 256 characters: %r" % (term, rows[7]))
    check(rows[12].rstrip() == "cut=80 long300=80 long256=80", "%s: columns: %r" % (term, rows[12]))
    check(rows[13].rstrip() == "out=C86C0006 last=00000000 row=C86C0006", "%s: cursor: %r" % (term, rows[13]))
    check(rows[14].rstrip() == "bg8=C86C0005 fg16=00000001 repaint=0 null=1", "%s: colours: %r" % (term, rows[14]))
    check(rows[15].rstrip() == "done", "%s: end: %r" % (term, rows[15]))
    # Under the repaint the cleared screen comes back whole: nothing left over
    # from the clear or drawn twice.
    check(all(not row.strip() for row in rows[8:12]), "%s: rows 8-11 not blank" % term)
    return output


if CHECK == "screen-xterm":
    output = screen_checks("xterm", "┌", "─", "│")
    check(b"\033(0l\033(B" in output, "xterm: line-drawing corner sequence not sent")
    check(b"\033c" in output and b"\033%@" in output, "xterm: no reset and default character set at start-up")
elif CHECK == "screen-ansi":
    output = screen_checks("ansi", "-", "-", "|")
    check(b"\033(0" not in output, "ansi: line drawing sent")
elif CHECK == "modes":
    output, status = run("modes", "xterm")
    # The reports without the terminal's control sequences, one a line.
    text = re.sub(r"\x1b(\[[0-9;]*[A-Za-z]|c|%@)", "", output.decode("latin-1")).replace("\r", "")
    check(status == 0, "modes: exit status %d" % status)

    def flags(when):
        found = re.search(r"(?m)^%s ((?:\w+=\d+ ?)+)" % re.escape(when), text)
        return dict(pair.split("=") for pair in found.group(1).split()) if found else {}

    raw = {"ISTRIP": "0", "INLCR": "0", "ICRNL": "0", "IXON": "0", "PARENB": "0", "ECHO": "0", "ICANON": "0",
           "ISIG": "1", "VMIN": "0", "VTIME": "0"}
    line, full, before = flags("line"), flags("full"), flags("before")
    check(line and all(line.get(k) == v for k, v in raw.items()), "line-mode settings: %s" % line)
    check(line.get("OPOST") == "1", "line mode keeps output processing")
    check(full and all(full.get(k) == v for k, v in raw.items()), "full-screen settings: %s" % full)
    check(full.get("OPOST") == "0", "full screen drops output processing")
    for when in ("after-line", "after-full"):
        check(flags(when) == before, "%s: settings not restored: %s" % (when, flags(when)))
elif CHECK == "clear":
    output, status = run("clear", "xterm")
    rows = render(output)
    check(status == 0, "clear: exit status %d" % status)
    check(rows[0].rstrip() == "after" and not any("before" in row for row in rows),
          "clear: the clear program's output did not clear: %r" % rows[:2])
else:
    failures.append("unknown check " + CHECK)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
