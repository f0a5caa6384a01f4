#!/usr/bin/env python3
# The Windows agent's console channel over the console library's Windows
# back end: the agent under wine in a tmux pane of its own server, command
# lines typed as keys, the screens read with capture-pane: ADD and RMAC
# answered on the screen, CLS clears it, SQ ends the agent. A control-mode
# client of the same server reports each change of the pane, so every wait
# wakes on the pane's own output, not on a timer.
# Arguments: the wine runner, the program, the prefix.
import os
import socket
import subprocess
import sys
import threading
import time

runner, program, prefix = sys.argv[1:4]
server = "agent-console-%d" % os.getpid()


def tmux(*arguments, check=True):
    return subprocess.run(["/usr/bin/tmux", "-L", server] + list(arguments), capture_output=True, text=True, check=check)


def screen():
    return tmux("capture-pane", "-p", "-t", "agent", check=False).stdout


class PaneEvents:
    """A control-mode client: counts the notifications tmux sends (pane
    output among them) and notes when the session is gone."""

    def __init__(self):
        self.changed = threading.Condition()
        self.count = 0
        self.ended = False
        self.client = subprocess.Popen(["/usr/bin/tmux", "-L", server, "-C", "attach-session", "-t", "agent"],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.client.stdout:
            with self.changed:
                self.count += 1
                if line.startswith(b"%exit"):
                    self.ended = True
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def wait_change(self, seen, deadline):
        """Waits until a notification after the first `seen` ones, the session's end or the deadline."""
        with self.changed:
            self.changed.wait_for(lambda: self.count > seen or self.ended, max(0.0, deadline - time.time()))
            return self.count

    def close(self):
        if self.client.poll() is None:
            self.client.stdin.close()
            self.client.wait()


def wait_for(test, what, limit=90):
    deadline = time.time() + limit
    seen = events.count
    while time.time() < deadline:
        shown = screen()
        if test(shown):
            return shown
        seen = events.wait_change(seen, deadline)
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
command = ["/usr/bin/env", "ZKT_SIMULATION=default", "WINEPREFIX=" + prefix, runner, program, "/SERIAL:x", "/TCP",
           "/PORT:%d" % port]
tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "50", "-s", "agent", *command)
# The pane keeps its 80 by 50 size whatever clients attach.
tmux("set-option", "-t", "agent", "window-size", "manual", check=False)
events = PaneEvents()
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
    seen = events.count
    while tmux("has-session", "-t", "agent", check=False).returncode == 0:
        if time.time() > deadline:
            sys.exit("SQ did not end the agent:\n" + screen())
        seen = events.wait_change(seen, deadline)
finally:
    tmux("kill-server", check=False)
    events.close()
print("agent console checks passed")
