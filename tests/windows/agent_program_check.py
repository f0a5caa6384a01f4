#!/usr/bin/env python3
# The Windows agent program under wine on the simulated host: its start-up
# on the console (banner, serial port, TCP listener, PCI list, the driver
# warning), a TCP client adding the gigabit slot and reading a register,
# CLS and SQ, and a serial line on a COM port of the prefix that is a socat
# pty pair: lines in, answers out without echo or prompt. Second and third
# runs: a two-digit COM port opens that port; port 0 fails and the agent
# goes on, refusing an over-long ADD line; an over-long address ends it.
# Arguments: the wine runner, the program, the prefix.
import os
import select
import socket
import subprocess
import sys
import tempfile
import time

runner, program, prefix = sys.argv[1:4]
failures = []
# The prefix's COM links go into its dosdevices folder: the prefix first.
subprocess.run([os.path.join(os.path.dirname(runner), "wine_prefix.sh"), prefix], check=True)


def check(condition, what, text=""):
    if not condition:
        failures.append("%s\n--- text ---\n%s" % (what, text))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PtyPair:
    """Two linked pseudo-terminals from socat: the agent's COM port and the peer."""

    def __init__(self, folder):
        self.agent_end = os.path.join(folder, "agent")
        self.peer_end = os.path.join(folder, "peer")
        self.process = subprocess.Popen(
            ["socat", "pty,raw,echo=0,link=" + self.agent_end, "pty,raw,echo=0,link=" + self.peer_end],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not (os.path.exists(self.agent_end) and os.path.exists(self.peer_end)):
            if time.time() > deadline:
                sys.exit("socat made no pty pair")
            time.sleep(0.05)
        self.peer = os.open(self.peer_end, os.O_RDWR | os.O_NOCTTY)

    def send(self, text):
        os.write(self.peer, text.encode())

    def receive_until(self, ending, limit=30):
        text = b""
        deadline = time.time() + limit
        while not text.endswith(ending.encode()) and time.time() < deadline:
            ready, _, _ = select.select([self.peer], [], [], 0.2)
            if ready:
                text += os.read(self.peer, 4096)
        return text.decode(errors="replace")

    def close(self):
        os.close(self.peer)
        self.process.terminate()
        self.process.wait()


class Agent:
    def __init__(self, arguments, environment):
        self.port = free_port()
        env = dict(os.environ, ZKT_SIMULATION="default", WINEPREFIX=prefix, **environment)
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([runner, program, "/TCP", "/PORT:%d" % self.port] + arguments,
                                        stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                        env=env)
        deadline = time.time() + 120
        while True:
            try:
                self.client = socket.create_connection(("127.0.0.1", self.port))
                break
            except OSError:
                if time.time() > deadline or self.process.poll() is not None:
                    sys.exit("the agent did not listen:\n" + self.console())
                time.sleep(0.2)
        self.client.settimeout(60)

    def command(self, line):
        self.client.sendall((line + "\r\n").encode())
        text = b""
        while not text.endswith(b"OK\r\n"):
            chunk = self.client.recv(4096)
            if not chunk:
                break
            text += chunk
        return text.decode(errors="replace")

    def drain(self):
        """What reached the client without being asked for (the answers to other channels' lines)."""
        text = b""
        self.client.settimeout(0.5)
        try:
            while True:
                chunk = self.client.recv(4096)
                if not chunk:
                    break
                text += chunk
        except socket.timeout:
            pass
        self.client.settimeout(60)
        return text.decode(errors="replace")

    def end(self):
        self.client.sendall(b"SQ\r\n")
        code = self.process.wait(timeout=60)
        self.client.close()
        return code

    def console(self):
        self.output.seek(0)
        # The runtime writes standard output in text mode: CR LF line ends.
        return self.output.read().decode(errors="replace").replace("\r\n", "\n")


def link_com(number, target):
    path = os.path.join(prefix, "dosdevices", "com%d" % number)
    if os.path.lexists(path):
        os.remove(path)
    os.symlink(target, path)
    return path


with tempfile.TemporaryDirectory() as folder:
    # The main run: COM5 on the pty pair, a driver of another build number.
    pair = PtyPair(folder)
    com5 = link_com(5, os.path.realpath(pair.agent_end))
    try:
        agent = Agent(["/SERIAL:5", "/ZRF"], {"ZKT_SIM_DRIVER_VERSION": "1.4.0.12"})
        added = agent.command("ADD 1")
        check("Adapter Slot: 1 Added To Active List\r\n" in added, "ADD on the gigabit slot", added)
        # RAL of the model holds the first four bytes of its station address
        # 02:5A:1E:00:0F:FE.
        ral = agent.command("RMAC 5400")
        check(ral == "001e5a02\r\nOK\r\n", "RMAC answers the model's register", ral)
        # Every channel gets the results: the peer has seen the client's.
        seen = pair.receive_until("001e5a02\r\nOK\r\n")
        check(seen.endswith("Adapter Slot: 1 Added To Active List\r\nAdapter Description: ZV15 Gigabit ET Server "
                            "Adapter \r\nOK\r\n001e5a02\r\nOK\r\n"), "the client's results on the serial line", seen)
        # Lines on the serial port: upper-cased, the lead characters dropped,
        # CR LF one line end; the peer gets results and OK, no echo or prompt.
        for typed, answer in [("?rmac 5400\r\n", "001e5a02\r\nOK\r\n"), ("@rmac 5404\r\n", "8000fe0f\r\nOK\r\n")]:
            pair.send(typed)
            got = pair.receive_until("OK\r\n")
            check(got == answer, "serial line %r" % typed, got)
        pair.send("abc\r\n")
        got = pair.receive_until("OK\r\n")
        check(got.endswith("OK\r\n") and "Command:" not in got and "\nABC" not in got,
              "serial line abc: an answer without echo or prompt", got)
        # Two lines in one write: the port's read takes both, both are run.
        pair.send("rmac 5400\r\nrmac 5404\r\n")
        got = pair.receive_until("8000fe0f\r\nOK\r\n")
        check(got == "001e5a02\r\nOK\r\n8000fe0f\r\nOK\r\n", "two serial lines in one read", got)
        others = agent.drain()
        check(others.endswith("001e5a02\r\nOK\r\n8000fe0f\r\nOK\r\n") and "Command:" not in others,
              "the serial lines' results reach the client without echo", others)
        cleared = agent.command("CLS")
        check(cleared == "OK\r\n", "CLS", cleared)
        code = agent.end()
        check(code == 0, "SQ ends the agent with 0 (code %r)" % code)
        console = agent.console()
        order = ["Skerro Version 2020.5.12", "Serial Port Successufully Initialized - Port: 5, Baud 115200",
                 "TCP Socket open on 127.0.0.1:%d" % agent.port, "Device Id: 12D1  Slot 1 Bus:Dev.Func   1:00.0",
                 "1 - ZV15 DevID:12D1 RevID:1", "WARNING: UNSUPPORTED DRIVER VERSION DETECTED!\nInstalled: 1.4.0.12\n"
                 "Expected: 1.4.0.11", "Command: ABC"]
        at = 0
        for line in order:
            found = console.find(line, at)
            check(found >= 0, "console line in its place: %r" % line, console)
            at = max(at, found)
        check("WARNING" not in added + seen, "the driver warning reaches neither TCP nor serial", added + seen)
    finally:
        os.remove(com5)
        pair.close()

    # COM15 is opened as itself, not as COM1.
    os.makedirs(folder + "/15")
    pair = PtyPair(folder + "/15")
    com15 = link_com(15, os.path.realpath(pair.agent_end))
    try:
        agent = Agent(["/SERIAL:15"], {})
        pair.send("rmac 5400\r\n")
        got = pair.receive_until("OK\r\n")
        check(got.endswith("OK\r\n"), "a line on COM15 is answered there", got)
        agent.end()
        check("Serial Port Successufully Initialized - Port: 15, Baud 115200" in agent.console(), "COM15 opens",
              agent.console())
    finally:
        os.remove(com15)
        pair.close()

    # Port 0: the failure line, and the agent goes on over TCP. An ADD line
    # of more than 31 characters is refused, not run cut short.
    agent = Agent(["/SERIAL:x", "/ADAPTER:1:" + "P" * 24], {})
    answered = agent.command("RMAC 5400")
    code = agent.end()
    console = agent.console()
    check("Serial Port Failed to Initialize - Port 0, Baud 115200" in console, "port 0 fails", console)
    check(answered.endswith("OK\r\n") and code == 0, "the agent goes on without its serial port", answered)
    check("Error: The /ADAPTER parameters do not fit in the ADD line of 31 characters." in console
          and "Added To Active List" not in console, "the over-long ADD line is refused", console)

    # An address of 32 characters is refused before anything starts.
    ended = subprocess.run([runner, program, "/TCP:" + "1" * 32], stdin=subprocess.DEVNULL, capture_output=True,
                           env=dict(os.environ, ZKT_SIMULATION="default", WINEPREFIX=prefix), timeout=120)
    said = ended.stdout.decode(errors="replace")
    check(ended.returncode != 0 and "is longer than 31 characters" in said and "Skerro" not in said,
          "the over-long address is refused (code %d)" % ended.returncode, said)

if failures:
    sys.exit("\n\n".join(failures))
print("agent program checks passed")
