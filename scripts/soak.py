#!/usr/bin/env python3
"""Soak runs: a long-running program on the simulated host, watched for growth.

    scripts/soak.py agent [--minutes M] [--machine NAME] [--program PATH] [--seed S]
    scripts/soak.py tool [--loops N] [--machine NAME] [--program PATH]

`agent` starts the agent on the simulated host (ZKT_SIMULATION=NAME, the
built-in host by default), listening on a free loopback port, and drives it
over TCP for M minutes with a mix of interpreter lines (short and deep ones,
procedures, arrays, lists, long strings, errors), adapter commands (ADD and
DEL of every function, register reads, SNIVA GETs), reconnections and OUTFILE
toggles. Every minute it prints the agent's resident memory, open
descriptors and threads and what the simulated host still holds for it (DMA
blocks and bytes, register and DMA mappings, driver descriptors, the
mappings that hold the DMA storage, from the report ZKT_SIM_STATE_REPORT
asks for); at the end, the start (after the first minute), peak and end of
each.

`tool` runs `tova64e /LOOP N` on the simulated host and prints its resident
memory and descriptors near the start and at the end of the run.

A figure, not a pass mark: build the programs without sanitizers for it
(e.g. cmake -B build-rel -DCMAKE_BUILD_TYPE=RelWithDebInfo). Traffic goes to
127.0.0.1 only, and every run ends by itself.
"""
import argparse
import os
import random
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def proc_figures(pid):
    """Resident memory (KiB), open descriptors and threads of a process."""
    rss = threads = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return {"rss_kb": rss, "fds": fds, "threads": threads}


def sim_figures(path):
    try:
        with open(path) as report:
            words = report.read().split()
    except OSError:
        return {}
    return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}


class Client:
    """One TCP connection to the agent: a line out, its answer up to OK."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=120)
        self.buffer = b""

    def send(self, line):
        self.sock.sendall(line.encode() + b"\r\n")
        while b"OK\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the agent closed the connection")
            self.buffer += chunk
        end = self.buffer.index(b"OK\r\n") + 4
        answer, self.buffer = self.buffer[:end], self.buffer[end:]
        return answer.decode(errors="replace")

    def close(self):
        self.sock.close()


def deep_line(rng):
    depth = rng.randrange(500, 3001)
    tag = rng.randrange(1 << 30)
    if rng.random() < 0.5:
        return f"SET A{tag % 7} " + '"[PUTS ' * depth + "X" + ']"' * depth
    return "CATCH {" + "[EVAL " * depth + f"SET B {tag}" + "]" * depth + "}"


def interpreter_line(rng, counter):
    n = next(counter)
    kinds = [
        lambda: f"EXPR {n} + 1",
        lambda: f"SET V{n % 500} {n}; INCR V{n % 500}",
        lambda: f"PROC P{n % 300} {{A B}} {{RETURN [EXPR {{$A + $B}}]}}; P{n % 300} {n} 2",
        lambda: f"PROC R{n % 50} {{N}} {{IF {{$N > 0}} {{R{n % 50} [INCR N -1]}}; RETURN $N}}; R{n % 50} {rng.randrange(100)}",
        lambda: f"CATCH {{UNSET ARR}}; FOR {{SET I 0}} {{$I < {rng.randrange(1, 3000)}}} {{INCR I}} {{SET ARR($I) {n}}}; ARRAY SIZE ARR",
        lambda: f"SET L {{}}; FOR {{SET I 0}} {{$I < {rng.randrange(1, 500)}}} {{INCR I}} {{LAPPEND L $I}}; LLENGTH $L",
        lambda: f"SET S {chr(65 + n % 26)}; FOR {{SET I 0}} {{$I < {rng.randrange(1, 15)}}} {{INCR I}} {{SET S $S$S}}; "
                f"STRING LENGTH $S",
        lambda: f"FOREACH X {{1 2 3 {n}}} {{SET Y $X}}; SET Y",
        lambda: f"EVAL {{SET Q{n % 100} [EXPR {n} * 2]}}",
        lambda: f"CATCH {{NOSUCH{n}}} M; SET M",
        lambda: f"SET W {n}; WHILE {{$W > {n - 20}}} {{INCR W -1}}; SET W",
        lambda: deep_line(rng),
    ]
    weights = [20, 10, 10, 5, 3, 4, 3, 8, 8, 5, 5, 1]
    return rng.choices(kinds, weights)[0]()


def function_count(client):
    answer = client.send("LIST")
    count = 0
    for line in answer.splitlines():
        word = line.strip().split(" ")[0].rstrip(":").rstrip(")")
        if word.isdigit():
            count = max(count, int(word))
    return count


def adapter_line(rng, functions, opened):
    n = rng.randrange(1, functions + 1)
    if n not in opened or rng.random() < 0.25:
        if n in opened:
            opened.discard(n)
            return f"DEL:{n}"
        opened.add(n)
        return f"ADD:{n}"
    return rng.choice([
        f"RMAC:{n} 0",
        f"RMAC:{n} 8",
        f"RMAC:{n} {rng.randrange(0, 0x100, 4):X}",
        f"SNIVA:{n} SUMMARY GET-STATUS",
        f"SNIVA:{n} LINK GET-STATUS",
        f"SNIVA:{n} LANE GET-STATUS",
        f"SNIVA:{n} MODULE-INFO GET-ALL",
        f"SNIVA:{n} H",
        f"LIST:{n}",
    ])


def counter_from(start=0):
    while True:
        start += 1
        yield start


def summary(samples, keys):
    lines = []
    base = samples[1] if len(samples) > 1 else samples[0]
    for key in keys:
        values = [s.get(key, 0) for s in samples]
        lines.append(f"  {key:20} start {base.get(key, 0):>10}  peak {max(values):>10}  end {values[-1]:>10}"
                     f"  (at 0 min {values[0]})")
    return "\n".join(lines)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def soak_agent(args):
    work = tempfile.mkdtemp(prefix="zkt-soak-")
    report = os.path.join(work, "sim-state")
    env = dict(os.environ, ZKT_SIMULATION=args.machine, ZKT_SIM_STATE_REPORT=report)
    port = free_port()
    agent = subprocess.Popen([args.program, "/TCP", f"/PORT:{port}"], cwd=work, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rng = random.Random(args.seed)
    counter = counter_from()
    deadline = time.monotonic() + args.minutes * 60
    client = None
    for _ in range(300):
        try:
            client = Client(port)
            break
        except OSError:
            time.sleep(0.1)
    if client is None:
        agent.kill()
        sys.exit("the agent did not listen")
    functions = function_count(client)
    print(f"agent pid {agent.pid} on {args.machine}, {functions} functions, port {port}, {args.minutes} min", flush=True)
    keys = ["rss_kb", "fds", "threads", "dma_blocks", "dma_bytes", "driver_mappings", "process_mappings",
            "driver_descriptors", "dma_page_mappings"]
    samples = []
    lines = 0
    outfile = False
    opened = set()
    next_sample = time.monotonic()
    started = time.monotonic()
    try:
        while True:
            now = time.monotonic()
            if now >= next_sample:
                sample = proc_figures(agent.pid)
                sample.update(sim_figures(report))
                samples.append(sample)
                minute = round((now - started) / 60)
                print(f"{minute:3d} min  lines {lines:8d}  " + "  ".join(f"{k} {sample.get(k, 0)}" for k in keys),
                      flush=True)
                next_sample += args.interval
                if now >= deadline:
                    break
            roll = rng.random()
            if roll < 0.002:
                client.close()
                client = Client(port)
                continue
            if roll < 0.004:
                outfile = not outfile
                client.send("OUTFILE SOAK.LOG" if outfile else "OUTFILE")
                if not outfile:
                    try:
                        os.remove(os.path.join(work, "SOAK.LOG"))
                    except OSError:
                        pass
                continue
            adapter = roll < args.adapter_share
            line = adapter_line(rng, functions, opened) if adapter else interpreter_line(rng, counter)
            client.send(line)
            lines += 1
        # Every adapter closed: what the simulated host still holds then is
        # what the agent failed to give back.
        for n in sorted(opened):
            client.send(f"DEL:{n}")
        time.sleep(1.5)  # the reporter rewrites its file once a second
        closed = proc_figures(agent.pid)
        closed.update(sim_figures(report))
        print("every adapter closed: " + "  ".join(f"{k} {closed.get(k, 0)}" for k in keys), flush=True)
    finally:
        try:
            client.sock.sendall(b"SQ\r\n")
            client.close()
        except OSError:
            pass
        try:
            agent.wait(timeout=30)
        except subprocess.TimeoutExpired:
            agent.kill()
    print(f"{args.machine}: {lines} lines in {args.minutes} min")
    print(summary(samples, keys), flush=True)


def soak_tool(args):
    work = tempfile.mkdtemp(prefix="zkt-soak-tool-")
    env = dict(os.environ, ZKT_SIMULATION=args.machine)
    tool = subprocess.Popen([args.program, "/LOOP", str(args.loops), "/LOGFILE=OFF"], cwd=work, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []
    started = time.monotonic()
    next_print = started
    while tool.poll() is None:
        try:
            sample = proc_figures(tool.pid)
        except OSError:
            break
        samples.append(sample)
        if time.monotonic() >= next_print:
            print(f"{(time.monotonic() - started) / 60:5.1f} min  " + "  ".join(f"{k} {v}" for k, v in sample.items()),
                  flush=True)
            next_print += args.interval
        time.sleep(0.5)
    print(f"tova64e /LOOP {args.loops} on {args.machine}: exit {tool.returncode}, {len(samples)} samples")
    if samples:
        keys = ["rss_kb", "fds", "threads"]
        print(summary(samples, keys))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["agent", "tool"])
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--interval", type=float, default=60, help="seconds between samples")
    parser.add_argument("--machine", default="default")
    parser.add_argument("--program")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--loops", type=int, default=200)
    parser.add_argument("--adapter-share", type=float, default=0.25,
                        help="share of the lines that are adapter commands (the rest: interpreter lines)")
    args = parser.parse_args()
    if not args.program:
        name = "vexalink" if args.what == "agent" else "tova64e"
        args.program = os.path.join(ROOT, "build-rel", "bin", name)
    (soak_agent if args.what == "agent" else soak_tool)(args)


if __name__ == "__main__":
    main()
