#!/usr/bin/env python3
"""Checks the last set-PHY-configuration command (0x0601) of the simulated
firmware's descriptor log: its 24-byte buffer read with struct as the
firmware's configuration record (PHY types low and high, flags, low power,
EEE, EEER, FEC options, module compliance) must carry the expected PHY-type
words, flags and FEC options.

Arguments: the log file, the low and high PHY-type words, the flags and the
FEC options (numbers in any base python reads). Exits 0 when they match."""
import struct
import sys

RECORD = "<QQBBHHBB"


def main():
    log = sys.argv[1]
    low, high, flags, fec = (int(value, 0) for value in sys.argv[2:6])
    last = None
    with open(log) as lines:
        for line in lines:
            words = line.split()
            if len(words) == 5 and int(words[0], 16) == 0x0601:
                last = words
    if last is None or last[2] == "-":
        print("no configuration in the log")
        return 1
    record = bytes.fromhex(last[2])
    if len(record) != struct.calcsize(RECORD):
        print("the buffer has %d bytes" % len(record))
        return 1
    sent = struct.unpack(RECORD, record)
    expected = (low, high, flags, 0, 0, 0, fec, 0)
    if sent != expected:
        print("sent %s, expected %s" % (sent, expected))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
