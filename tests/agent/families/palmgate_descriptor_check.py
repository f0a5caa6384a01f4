#!/usr/bin/env python3
"""Checks a raw admin-queue command in the simulated firmware's descriptor
log against the operator's digits.

Arguments: the descriptor digits (64), the buffer digits (80), the log file.
The digits are each one little-endian number written most significant digit
first. The last logged command of the descriptor's opcode must carry the
descriptor's flags (the buffer flag may be added by the access layer),
opcode, return value, cookies and parameters as the digits give them, and
the buffer's 40 bytes; its data length is the buffer's size and its address
the access layer's own. Exits 0 when all hold, else prints what differs.
"""
import struct
import sys

FIELDS = "<HHHHIIIIII"
NAMES = ["flags", "opcode", "datalen", "retval", "cookie_high", "cookie_low",
         "param0", "param1", "addr_high", "addr_low"]


def little_endian(digits):
    return bytes.fromhex(digits)[::-1]


def main():
    descriptor_digits, buffer_digits, log = sys.argv[1:4]
    typed = dict(zip(NAMES, struct.unpack(FIELDS, little_endian(descriptor_digits))))
    buffer = little_endian(buffer_digits)
    assert len(buffer) == 40
    found = None
    with open(log) as lines:
        for line in lines:
            words = line.split()
            if len(words) == 5 and int(words[0], 16) == typed["opcode"]:
                found = words
    if found is None:
        print("no command of opcode 0x%04x in the log" % typed["opcode"])
        return 1
    sent = dict(zip(NAMES, struct.unpack(FIELDS, bytes.fromhex(found[1]))))
    problems = []
    for name in ["opcode", "retval", "cookie_high", "cookie_low", "param0", "param1"]:
        if sent[name] != typed[name]:
            problems.append("%s: sent 0x%x, typed 0x%x" % (name, sent[name], typed[name]))
    if sent["flags"] & ~0x1000 != typed["flags"] & ~0x1000:
        problems.append("flags: sent 0x%04x, typed 0x%04x" % (sent["flags"], typed["flags"]))
    if sent["datalen"] != len(buffer):
        problems.append("datalen: sent %d, the buffer has %d" % (sent["datalen"], len(buffer)))
    if (sent["addr_high"], sent["addr_low"]) == (typed["addr_high"], typed["addr_low"]):
        problems.append("the typed address went out")
    if found[2] == "-" or bytes.fromhex(found[2]) != buffer:
        problems.append("buffer: sent %s, typed %s" % (found[2], buffer.hex()))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
