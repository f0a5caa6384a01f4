#!/usr/bin/env python3
"""Prints, for every speed, PHY-type name and FEC choice of the 100-gigabit
family's SET-PCS-CONFIG, what the command must do: "<speed> <mode> <fec>
refused", or "<speed> <mode> <fec> <type word> <bit> <fec options>" with the
type word 0 (low) or 1 (high). Written from the command's rules, apart from
the agent's tables."""
import sys

LOW = ("100BASE-TX 100M-SGMII 1000BASE-T 1000BASE-SX 1000BASE-LX 1000BASE-KX 1G-SGMII 2.5GBASE-T 2.5GBASE-X "
       "2.5GBASE-KX 5GBASE-T 5GBASE-KR 10GBASE-T 10G-SFI-DA 10GBASE-SR 10GBASE-LR 10GBASE-KR 10G-SFI-AOC/ACC "
       "10G-SFI-C2C 25GBASE-T 25GBASE-CR 25GBASE-CR-S 25GBASE-CR1 25GBASE-SR 25GBASE-LR 25GBASE-KR 25GBASE-KR-S "
       "25GBASE-KR1 25G-AUI-AOC/ACC 25G-AUI-C2C 40GBASE-CR4 40GBASE-SR4 40GBASE-LR4 40GBASE-KR4 40G-XLAUI-AOC/ACC "
       "40G-XLAUI 50GBASE-CR2 RESERVED RESERVED 50GBASE-KR2 50G-LAUI2-AOC/ACC 50G-LAUI2 50G-AUI2-AOC/ACC 50G-AUI2 "
       "50GBASE-CR 50GBASE-SR 50GBASE-FR 50GBASE-LR 50GBASE-KR-PAM4 50G-AUI1-AOC/ACC 50G-AUI1 100GBASE-CR4 "
       "100GBASE-SR4 100GBASE-LR4 100GBASE-KR4 100G-CAUI4-AOC/ACC 100G-CAUI4 100G-AUI4-AOC/ACC 100G-AUI4 RESERVED "
       "100GBASE-KP-PAM4 100GBASE-CR2 100GBASE-SR2 100GBASE-DR").split()
HIGH = "100GBASE-KR2-PAM4 RESERVED RESERVED 100G-AUI2-AOC/ACC 100G-AUI2".split()
assert len(LOW) == 64 and len(HIGH) == 5
FECS = ["NO", "REQUEST-BASE-R", "ADVERTISE-BASE-R", "REQUEST-RS-528", "ADVERTISE-RS-528", "REQUEST-RS-544"]
SPEEDS = {"100M": (0, 1), "1G": (2, 6), "10G": (12, 18), "25G": (19, 29), "50G": (36, 50), "100G": (51, 68)}
PAIRS = {"25G": ("25GBASE-CR1", "25GBASE-KR1"), "50G": ("50GBASE-CR2", "50GBASE-KR2")}


def index_of(name):
    return LOW.index(name) if name in LOW else 64 + HIGH.index(name)


def options(speed, mode, fec):
    if fec == "NO":
        return 0
    if speed == "10G":
        return {"REQUEST-BASE-R": 0x03, "ADVERTISE-BASE-R": 0x01}.get(fec)
    if speed == "100G":
        return {"REQUEST-RS-528": 0x04, "REQUEST-RS-544": 0x10}.get(fec)
    if speed in PAIRS:
        pair = mode in PAIRS[speed]
        table = {"REQUEST-BASE-R": 0x08 | (0x80 if pair else 0), "REQUEST-RS-528": 0x04 | (0x40 if pair else 0)}
        if pair:
            table.update({"ADVERTISE-BASE-R": 0x80, "ADVERTISE-RS-528": 0x40})
        if speed == "50G":
            table["REQUEST-RS-544"] = 0x10
        return table.get(fec)
    return None


for speed, (first, last) in SPEEDS.items():
    for mode in dict.fromkeys(LOW + HIGH):
        index = index_of(mode)
        for fec in FECS:
            value = options(speed, mode, fec) if first <= index <= last else None
            if value is None:
                print(speed, mode, fec, "refused")
            else:
                print(speed, mode, fec, 1 if index >= 64 else 0, index % 64, value)
sys.stdout.flush()
