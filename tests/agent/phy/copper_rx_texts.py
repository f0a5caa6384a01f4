#!/usr/bin/env python3
"""Prints, for each raw register value given (decimal), the SNR margin as
the receive-status JSON shows it and the received signal power text, one
line each: "<margin> <power>". Computed independently of the agent, with
exact fractions. Usage: copper_rx_texts.py VALUE..."""
import math
import sys
from fractions import Fraction


def margin(raw):
    top = raw >> 12
    if top == 8:
        value = (raw & 0x1FF) / 10
    elif top == 7:
        value = (raw - 0x8000) / 10
    else:
        return '"NA"'
    return "%g" % value


def power(raw):
    sign, n = ("+", raw - 0x8000) if raw >= 0x8000 else ("-", 0x8000 - raw)
    tenths = math.floor(Fraction(n) / Fraction(16384, 10) * 10)
    return "%s%d.%d dB" % (sign, tenths // 10, tenths % 10)


for word in sys.argv[1:]:
    raw = int(word)
    print(margin(raw), power(raw))
