#!/usr/bin/env python3
"""The boot EEPROM contents after an update, written out independently:
arguments are three comma lists (SBus-master words, SerDes words, Z80
program bytes; "-" for none); prints the bytes in hexadecimal on one line."""
import sys


def words(arg):
    return [] if arg == "-" else [int(x, 0) for x in arg.split(",")]


def pack(image):
    out = []
    for at in range(0, len(image), 3):
        group = image[at:at + 3]
        value = {3: 0xC0000000, 2: 0x80000000, 1: 0x40000000}[len(group)]
        for k, word in enumerate(group):
            value |= (word & 0x3FF) << (10 * k)
        out += [(value >> (8 * k)) & 0xFF for k in range(4)]
    return out


sbm, serdes, z80 = (words(a) for a in sys.argv[1:4])
a, b = pack(sbm), pack(serdes)
n = len(z80)
header = [14 if n else 2, n >> 8, n & 0xFF, 16 if n else 0, 0, len(a) >> 8, len(a) & 0xFF, len(b) >> 8, len(b) & 0xFF]
total = sum(header) & 0xFFFF
header += [total >> 8, total & 0xFF]
data = header + a + b
if n:
    check = sum(z80) & 0xFFFF
    data += z80 + [check >> 8, check & 0xFF]
print(" ".join("%02x" % x for x in data))
