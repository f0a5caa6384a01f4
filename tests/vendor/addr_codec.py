#!/usr/bin/env python3
"""An SBus address codec written from the address bit table alone: prints,
for random addresses below 0x100000 (seeded by the first argument), one line
"address chip ring sbus lane repacked" in hexadecimal."""
import random
import sys

LANES = {0: 0xF0, 1: 0xF1, 2: 0xF2, 3: 0xF3, 4: 0xFF}
SELECTORS = {v: k for k, v in LANES.items()}


def unpack(address):
    sbus = address & 0xFF
    ring = (address >> 8) & 0xF
    chip = (address >> 12) & 0xF
    selector = (address >> 16) & 0xF
    if selector in LANES:
        lane = LANES[selector]
    elif selector >= 8:
        lane = selector - 8
    else:
        lane = 0xBA
    return (255 if chip == 0xF else chip, 255 if ring == 0xF else ring, sbus, lane)


def pack(chip, ring, sbus, lane):
    if lane in SELECTORS:
        selector = SELECTORS[lane]
    elif lane <= 7:
        selector = 8 + lane
    else:
        selector = 7
    return selector << 16 | (0xF if chip == 255 else chip) << 12 | (0xF if ring == 255 else ring) << 8 | sbus


def main():
    rng = random.Random(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        address = rng.randrange(0x100000)
        fields = unpack(address)
        print("%x %x %x %x %x %x" % ((address,) + fields + (pack(*fields),)))


if __name__ == "__main__":
    main()
