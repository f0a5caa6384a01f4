#!/usr/bin/env python3
# The Windows agent program under wine on the simulated host: its start-up
# on the console (banner, serial port, TCP listener, PCI list, the driver
# warning), a TCP client adding the gigabit slot and reading a register,
# CLS and SQ, and a serial line on a COM port of the prefix that is a socat
# pty pair: lines in, answers out without echo or prompt. Second and third
# runs: a two-digit COM port opens that port; port 0 fails and the agent
# goes on, refusing an over-long ADD line; an over-long address ends it.
# Then a host of three PCI functions with a board on a high-speed USB-JTAG
# cable (the stand-in cable library reads the same topology file): the
# board's slots follow the PCI slots, ADD and RMAC reach it; without a cable
# nothing of it shows.
# Arguments: the wine runner, the program, the prefix.
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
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
        # socat says "starting data transfer loop" once both ends are open
        # and linked: the wait is on its own notice lines.
        self.process = subprocess.Popen(
            ["/usr/bin/socat", "-d", "-d", "pty,raw,echo=0,link=" + self.agent_end, "pty,raw,echo=0,link=" + self.peer_end],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        said = b""
        deadline = time.time() + 20
        while b"starting data transfer loop" not in said:
            ready, _, _ = select.select([self.process.stderr], [], [], max(0.0, deadline - time.time()))
            piece = os.read(self.process.stderr.fileno(), 4096) if ready else b""
            if not piece:
                sys.exit("socat made no pty pair:\n" + said.decode(errors="replace"))
            said += piece
        # Its later notices are read away so its pipe never fills.
        threading.Thread(target=self.process.stderr.read, daemon=True).start()
        if not (os.path.exists(self.agent_end) and os.path.exists(self.peer_end)):
            sys.exit("socat linked no pty pair:\n" + said.decode(errors="replace"))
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


# A host bridge, the root port of slot 1 and a gigabit function per station
# address on bus 1.
HOST = """function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 8 slot 1
"""
GIGABIT = """function 01:00.%d
  ids 0x1e5a 0x12d1 0x1e5a 0x0001
  class 0x020000
  bar 0 mem32 128K
  capability pcie endpoint speed 1 width 1
  model gigabit
  setting mac-address %s
"""


def write_host(folder, name, cables):
    path = os.path.join(folder, name + ".topology")
    with open(path, "w") as file:
        file.write(HOST + "".join(GIGABIT % (function, mac) for function, mac in
                                  enumerate(["02:5a:1e:00:0f:fe", "02:5a:1e:00:0f:ff", "02:5a:1e:00:10:00"])) + cables)
    return path


class Agent:
    def __init__(self, arguments, environment):
        self.port = free_port()
        env = dict(os.environ, ZKT_SIMULATION="default", WINEPREFIX=prefix)
        env.update(environment)
        # The console output is gathered from a pipe; each piece of it wakes
        # whoever waits on it (the TCP channel is up before the listing and
        # the prompt are written, so a refused connection is tried again on
        # the next output).
        self.output = bytearray()
        self.changed = threading.Condition()
        self.ended = False
        self.process = subprocess.Popen([runner, program, "/TCP", "/PORT:%d" % self.port] + arguments,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        env=env)
        threading.Thread(target=self.gather, daemon=True).start()
        deadline = time.time() + 120
        while True:
            with self.changed:
                seen = len(self.output)
            try:
                self.client = socket.create_connection(("127.0.0.1", self.port))
                break
            except OSError:
                with self.changed:
                    self.changed.wait_for(lambda: len(self.output) > seen or self.ended,
                                          max(0.0, deadline - time.time()))
                    gone = self.ended and len(self.output) == seen
                if time.time() > deadline or gone:
                    sys.exit("the agent did not listen:\n" + self.console())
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
        # Its last output is gathered before anyone reads the console.
        with self.changed:
            self.changed.wait_for(lambda: self.ended, 60)
        return code

    def gather(self):
        while True:
            piece = self.process.stdout.read1(4096)
            with self.changed:
                if not piece:
                    self.ended = True
                else:
                    self.output += piece
                self.changed.notify_all()
            if not piece:
                return

    def console(self):
        with self.changed:
            text = bytes(self.output)
        # The runtime writes standard output in text mode: CR LF line ends.
        return text.decode(errors="replace").replace("\r\n", "\n")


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

    # Without the simulated host wine has no kernel driver: the agent says so
    # and ends with 1, as the README tells.
    env = dict(os.environ, WINEPREFIX=prefix)
    env.pop("ZKT_SIMULATION", None)
    ended = subprocess.run([runner, program], stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=120)
    said = ended.stdout.decode(errors="replace")
    check(ended.returncode == 1 and "Please Check That the Driver is properly installed" in said,
          "without the simulated host the agent ends with 1 (code %d)" % ended.returncode, said)

    # An address of 32 characters is refused before anything starts.
    ended = subprocess.run([runner, program, "/TCP:" + "1" * 32], stdin=subprocess.DEVNULL, capture_output=True,
                           env=dict(os.environ, ZKT_SIMULATION="default", WINEPREFIX=prefix), timeout=120)
    said = ended.stdout.decode(errors="replace")
    check(ended.returncode != 0 and "is longer than 31 characters" in said and "Skerro" not in said,
          "the over-long address is refused (code %d)" % ended.returncode, said)

    # The board on its cable: listed after the banner and the cable count,
    # slots 4 to 7 (after the three PCI slots) before the PCI list.
    board = write_host(folder, "board", "jtag-cable low\njtag-cable high brenmoor\n"
                       "jtag-setting register 0x5400:0x13579bdf\n")
    agent = Agent(["/SERIAL:x"], {"ZKT_SIMULATION": board})
    added = agent.command("ADD 6")
    check("Adapter Slot: 6 Added To Active List\r\n" in added
          and "Adapter Description: Brenmoor Based JTAG Adapter \r\n" in added, "ADD of a JTAG slot", added)
    over_jtag = agent.command("RMAC 0x5400")
    check(over_jtag == "13579bdf\r\nOK\r\n", "RMAC answers the board's register", over_jtag)
    # The PCIe window's address word carries the chain position in bits 12
    # and up: slot 6 is the board's third device, port 2.
    agent.command("RPCIE 0x10")
    window = agent.command("RMAC 0x9C4D0")
    check(window == "00082010\r\nOK\r\n", "slot 6 drives port 2 of the board", window)
    agent.command("ADD 1")
    over_pci = agent.command("RMAC 0x5400")
    check(over_pci == "001e5a02\r\nOK\r\n", "RMAC on the gigabit slot answers its model", over_pci)
    code = agent.end()
    check(code == 0, "SQ ends the agent with a board (code %r)" % code)
    console = agent.console()
    order = ["Skerro Version 2020.5.12", "Found 1 High Speed USB-JTAG device(s)"] + [
        "Device Id: 4E5A013  Slot %d USB-JTAG Handle: 0A10" % slot for slot in range(4, 8)] + [
        "Device Id: 12D1  Slot 1 Bus:Dev.Func   1:00.0", "Device Id: 12D1  Slot 3 Bus:Dev.Func   1:00.2"]
    at = 0
    for line in order:
        found = console.find(line, at)
        check(found >= 0, "board console line in its place: %r" % line, console)
        at = max(at, found)
    check("Slot 8" not in console, "four chain devices, four JTAG slots", console)
    # Off a terminal (the output in a pipe) each line of the cable scan ends
    # where it should, as the other start-up lines do.
    lines = console.split("\n")
    for line in ["Found 1 High Speed USB-JTAG device(s)", "Found 1 Low Speed USB-JTAG device(s)",
                 "Serial Port Failed to Initialize - Port 0, Baud 115200"]:
        check(line in lines, "a start-up line of its own: %r" % line, console)

    # No cable: no cable count, no JTAG slot, and slot 4 cannot be added.
    bare = write_host(folder, "bare", "")
    agent = Agent(["/SERIAL:x"], {"ZKT_SIMULATION": bare})
    refused = agent.command("ADD 4")
    listed = agent.command("DEVLIST")
    agent.end()
    console = agent.console()
    check("USB-JTAG" not in console + listed and "Slot 4" not in console + listed, "no cable lists nothing",
          console + listed)
    check("Added To Active List" not in refused and "Slot 3 Bus:Dev.Func" in listed, "no cable makes no slot",
          refused + listed)

if failures:
    sys.exit("\n\n".join(failures))
print("agent program checks passed")
