#!/usr/bin/env python3
"""Runs tova64e in a pseudo-terminal on a simulated host and checks what a
user sees: the help pages waiting for a key, the banner, silent mode, the
device table, and a run without words with its log. Arguments: the program,
the topology file, a scratch folder. Exit status 0 when every check holds."""
import os
import sys

import pexpect

PROGRAM, TOPOLOGY, SCRATCH = sys.argv[1:4]
ENV = dict(os.environ, ZKT_SIMULATION=TOPOLOGY, TERM="dumb")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def spawn(*words, timeout=60):
    return pexpect.spawn(PROGRAM, list(words), env=ENV, cwd=SCRATCH, encoding="latin-1", timeout=timeout)


# A run that tests adapters sends their loopback traffic: on a loaded machine
# with sanitizers it takes minutes, so only a hang ends it.
TESTING_TIMEOUT = 900


def finish(child):
    child.expect(pexpect.EOF)
    child.close()
    return child.exitstatus


CONTINUE = "Press any key to continue ---------"

# Nine pages; after each of the first eight the tool waits for a key.
child = spawn("/?")
first_lines = ["Non-Network Diagnostics:", "Network Diagnostics:", "/EXTLB [A B C D E F G H I J]", "/SENDRESP [X Y]",
               "/EXCLUDE=XX", "/BYPASS_AUX_ON=mode", "/BYPASS_CLEARLOG", "/ERRORLOG", "/DEVICES"]
for page, line in enumerate(first_lines, start=1):
    child.expect_exact(line)
    if page == 9:
        break
    child.expect_exact(CONTINUE)
    # Nothing more comes until a key is pressed.
    try:
        extra = child.read_nonblocking(size=4096, timeout=0.3)
    except pexpect.TIMEOUT:
        extra = ""
    check(first_lines[page] not in extra, "page %d did not wait for a key" % page)
    child.send("x")
child.expect_exact("/PRINT_STATS")
check(finish(child) == 0, "help exit code")

# The banner, then the end.
child = spawn("/VERSION")
child.expect_exact("TOVA v1.35.50.00")
rest = child.read()
check("Found" not in rest, "/VERSION tested adapters")
check(finish(child) == 0, "/VERSION exit code")

# Silent: nothing on the screen, the tests run.
child = spawn("/SILENT", "/VERSION", timeout=TESTING_TIMEOUT)
quiet = child.read()
check(quiet.strip() == "", "/SILENT /VERSION printed %r" % quiet[:200])
check(finish(child) == 0, "/SILENT /VERSION exit code")

# The device table with names padded to 49 characters.
child = spawn("/DEVICES")
child.expect_exact(" Num Description                                       Device-Id    Location")
for number, function in ((1, 0), (2, 1), (3, 2)):
    name = "ZV15 Gigabit ET Server Adapter".ljust(49)
    child.expect_exact(" %02d) %s 1E5A-12D1    1:00.%d " % (number, name, function))
check(finish(child) == 0, "/DEVICES exit code")

# No words: every adapter tested once, the full log written.
log_path = os.path.join(SCRATCH, "TOVA.LOG")
if os.path.exists(log_path):
    os.remove(log_path)
child = spawn(timeout=TESTING_TIMEOUT)
screen = child.read()
check(screen.count("Testing completed.") == 3, "three adapters tested")
check(finish(child) == 0, "exit code without words")
with open(log_path, encoding="latin-1") as log:
    text = log.read()
check(text.startswith("\n-------------------------- Begin Diagnostic Testing ---------------------------\n"),
      "log begin line")
check(text.count("ZV15 Gigabit ET Server Adapter, Network Addr=") == 3, "a log header per adapter")
check(text.endswith("TOVA exit status = 0\n"), "log exit line")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
