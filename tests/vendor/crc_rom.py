#!/usr/bin/env python3
"""The firmware image checksum written from its description alone: prints,
for random images (seeded by the first argument, as many as the second), one
line "crc count word..." in hexadecimal."""
import random
import sys


def crc_rom(words):
    if not words:
        return 0xDEADBEEF
    c = 0
    for word in words:
        x = (c + word) & 0xFFFFFFFF
        x ^= 0xD8
        c = (2 * x + (0xE5 if x & 0x80000000 else 0)) & 0xFFFFFFFF
    return c ^ 0xDEADBEEF


def main():
    rng = random.Random(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        words = [rng.randrange(0, 0x1000) for _ in range(rng.randrange(1, 3000))]
        print("%x %x %s" % (crc_rom(words), len(words), " ".join("%x" % w for w in words)))


main()
