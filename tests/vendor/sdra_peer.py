#!/usr/bin/env python3
"""A small remote SBus access server written from the protocol's texts alone,
for checking the library's client against a second, independent peer.

Listens on 127.0.0.1 at an ephemeral port, prints the port on its first line,
serves one client, and stops when the client leaves or after 30 seconds.
A request line holds commands joined by ';'; a leading '@' means no reply is
wanted. The answer is one line of the commands' replies joined by ';'."""
import socket
import sys

registers = {}


def reply(command):
    words = command.split()
    if not words:
        return ""
    if words[0] == "sbus" and len(words) == 5:
        address = int(words[1], 16)
        reg = int(words[2], 16)
        code = int(words[3], 16)
        data = int(words[4], 16)
        key = (address, reg)
        if code == 1:
            registers[key] = data
        elif code == 2:
            data = registers.get(key, 0)
        return format(data, "032b")
    if words[0] == "version":
        return "python peer 1"
    if words[0] == "help":
        return "sbus version help status; batching supported"
    if words[0] == "status":
        return "Current chip: 0 (of 0..0);SDRA Server buf size: 4000"
    return "ERROR: unknown command"


def answer(line):
    parts = []
    for command in line.split(";"):
        quiet = command.startswith("@")
        text = reply(command[1:] if quiet else command)
        parts.append("" if quiet else text)
    return ";".join(parts) + "\n"


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(30)
    print(server.getsockname()[1], flush=True)
    try:
        client, _ = server.accept()
    except socket.timeout:
        return 1
    client.settimeout(30)
    pending = b""
    with client:
        while True:
            try:
                data = client.recv(65536)
            except socket.timeout:
                return 1
            if not data:
                return 0
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                client.sendall(answer(line.decode()).encode())
                if line.decode() == "version;stop" or line.decode() == "stop":
                    return 0


if __name__ == "__main__":
    sys.exit(main())
