#!/usr/bin/env python3
"""Pause resolution of a full-duplex link written out from the rows of IEEE
802.3 Annex 28B: prints "<local> <partner> <tx> <rx>" for every pair of
two-bit advertisements (bit 0 PAUSE, bit 1 ASM_DIR), then "end"."""


def resolve(local, partner):
    l_pause, l_asm = local & 1, local >> 1 & 1
    p_pause, p_asm = partner & 1, partner >> 1 & 1
    if l_pause and p_pause:
        return 1, 1  # symmetric pause both ways
    if not l_pause and l_asm and p_pause and p_asm:
        return 1, 0  # we send pause frames, the partner honours them
    if l_pause and l_asm and not p_pause and p_asm:
        return 0, 1  # the partner sends, we honour
    return 0, 0


for local in range(4):
    for partner in range(4):
        tx, rx = resolve(local, partner)
        print(local, partner, tx, rx)
print("end")
