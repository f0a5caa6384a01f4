#!/usr/bin/env python3
# The Windows agent's console channel over the console library's Windows
# back end: the agent under wine in a tmux pane of its own server, command
# lines typed as keys, the screens read with capture-pane: ADD and RMAC
# answered on the screen, CLS clears it, SQ ends the agent.
# Arguments: the wine runner, the program, the prefix.
import os
import socket
import subprocess
import sys
import time

runner, program, prefix = sys.argv[1:4]
server = "agent-console-%d" % os.getpid()


def tmux(*arguments, check=True):
    return subprocess.run(["tmux", "-L", server] + list(arguments), capture_output=True, text=True, check=check)


def screen():
    return tmux("capture-pane", "-p", "-t", "agent", check=False).stdout


def wait_for(test, what, limit=90):
    deadline = time.time() + limit
    while time.time() < deadline:
        shown = screen()
        if test(shown):
            return shown
        time.sleep(0.2)
    tmux("kill-server", check=False)
    sys.exit("the pane never showed %s:\n%s" % (what, screen()))


def type_line(text):
    # The prompt is up: the agent takes keys.
    tmux("send-keys", "-t", "agent", "-l", text)
    wait_for(lambda shown: text.upper() in shown, repr(text.upper()))
    tmux("send-keys", "-t", "agent", "Enter")


with socket.socket() as probe:
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
subprocess.run([os.path.join(os.path.dirname(runner), "wine_prefix.sh"), prefix], check=True)
command = ["env", "ZKT_SIMULATION=default", "WINEPREFIX=" + prefix, runner, program, "/SERIAL:x", "/TCP",
           "/PORT:%d" % port]
tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "50", "-s", "agent", *command)
try:
    # The start-up listing scrolled the 50-row console: whole lines, no
    # terminal sequences shown as text.
    shown = wait_for(lambda shown: "Command:" in shown, "the prompt")
    if "[999" in shown or "15 - 40-Gigabit Ethernet Adapter A4-Q2 DevID:4E00 RevID:2" not in shown:
        tmux("kill-server", check=False)
        sys.exit("the scrolled listing is broken:\n" + shown)
    type_line("add 1")
    wait_for(lambda shown: "Adapter Slot: 1 Added To Active List" in shown, "the ADD answer")
    type_line("rmac 5400")
    wait_for(lambda shown: "001e5a02" in shown, "the register")
    type_line("cls")
    wait_for(lambda shown: "001e5a02" not in shown and "Added To Active List" not in shown and "OK" in shown,
             "a cleared screen with OK")
    type_line("sq")
    deadline = time.time() + 60
    while tmux("has-session", "-t", "agent", check=False).returncode == 0:
        if time.time() > deadline:
            sys.exit("SQ did not end the agent:\n" + screen())
        time.sleep(0.2)
finally:
    tmux("kill-server", check=False)
print("agent console checks passed")
