#!/usr/bin/env python3
"""Checks a DNL log capture file against the simulated firmware's log
events, rebuilt from its seeded stream apart from the agent: each event is
the next 40 bytes of the stream x = x * 1103515245 + 12345 mod 2^31 (seed
1), each byte bits 16-23 of x. Arguments: the file, its format (HEX, DEC
or BIN) and, for BIN, the header file. Prints the number of events and
exits 0 when the file holds the first events exactly, in order."""
import sys

EVENT = 40


def stream(count):
    x = 1
    out = bytearray()
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)


def main():
    path, form = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    if form == "BIN":
        header = open(sys.argv[3], "rb").read()
        if not data.startswith(header) or (len(data) - len(header)) % EVENT:
            return 1
        body = data[len(header):]
        events = [body[i:i + EVENT] for i in range(0, len(body), EVENT)]
    else:
        text = data.decode("ascii")
        if not text.endswith("\r\n"):
            return 1
        events = []
        for line in text[:-2].split("\r\n"):
            if not line.endswith(" "):
                return 1
            items = line[:-1].split(" ")
            if form == "HEX":
                if any(len(i) != 4 or not i.startswith("0x") or i[2:] != i[2:].lower() for i in items):
                    return 1
                events.append(bytes(int(i, 16) for i in items))
            else:
                if any(i != str(int(i)) for i in items):
                    return 1
                events.append(bytes(int(i) for i in items))
    expected = stream(EVENT * len(events))
    if b"".join(events) != expected or any(len(e) != EVENT for e in events):
        return 1
    print(len(events))
    return 0


if __name__ == "__main__":
    sys.exit(main())
