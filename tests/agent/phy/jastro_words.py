#!/usr/bin/env python3
"""Instruction words of the Jastro test programs, packed independently of the
agent: one "name hexword" line per case (lane 5, bit 31 set as written)."""
import sys

FIELDS = [(21, 10), (17, 4), (14, 3), (11, 3), (8, 3), (3, 5), (0, 3)]


def pack(*values, start=True):
    word = 0
    for (shift, width), value in zip(FIELDS, values):
        assert 0 <= value < (1 << width), (value, width)
        word |= value << shift
    return word | (1 << 31 if start else 0)


L = 5
CASES = {
    "form": pack(0x182, 0, 3, 0, 0, 0, 0, start=False),
    "ber-single": pack(0x182, 0, L, 0, 0, 0, 0),
    "ber-all": pack(0x184, 0, 0, 0, 0, 0, 0),
    "counter-start": pack(0x124, 0, L, 0, 0, 0, 0),
    "counter-stop": pack(0x125, 0, L, 0, 0, 0, 0),
    "counter-clear": pack(0x122, 0, 0, 0, L, 0, 0),
    "ehm": pack(0x282, 0, 0, 0, L, 0, 0),
    "restart-an": pack(0x111, 0, 0, L, 0, 0, 0),
    "tx-enable": pack(0x86, 0, 0, L, 0, 0, 1),
    "rx-to-tx": pack(0x191, 0, 0, 0, L, 0, 1),
    "tx-to-rx": pack(0x194, 0, 0, L, 0, 0, 1),
    "rx-prbs23": pack(0x127, 0, 2, 0, L, 0, 1),
    "tx-prbs11": pack(0x126, 0, 1, L, 0, 0, 1),
    "tx-square8-a": pack(0x126, 0, 0, L, 0, 0, 1),
    "tx-square8-b": pack(0x84, 0, 0, L, 0, 0, 3),
    # EXT, transmit port 5, 2^20 symbols, target 1E-6, PRBS9, 25GS
    "ber-ext": pack(0x181, L, L, 4, 4, 0, 7),
    "save-link": pack(0x10, 0, 0, L, L, 0, 0),
    "restore-link": pack(0x11, 0, 0, L, L, 0, 0),
    "tx-disable": pack(0x86, 0, 0, L, 0, 0, 0),
}

with open(sys.argv[1], "w") as out:
    for name, word in CASES.items():
        out.write(f"{name} {word:08x}\n")
