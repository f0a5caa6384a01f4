#!/usr/bin/env python3
"""Reference model of the scheduler's rate-limit profile encoding.

For each rate in Kbps given as an argument prints one line
"rate encode multiplier wakeup" (wakeup in hex), or "rate refused".
"""
import sys

CLOCK_HZ = 446_000_000


def encode(rate):
    if rate < 500 or rate > 100_000_000:
        return None
    for i in range(64):
        ts_rate = CLOCK_HZ // (32 * 2 ** i)
        if ts_rate == 0:
            continue
        multiplier = (rate * 1_250_000) // ts_rate
        multiplier = (multiplier + 5_000) // 10_000
        if multiplier > 128:
            break
    else:
        return None
    bytes_per_second = rate * 125
    whole = CLOCK_HZ // bytes_per_second
    if whole > 63:
        wakeup = 0x8000 | whole
    else:
        fraction = 4_460_000_000_000 // bytes_per_second - whole * 10_000
        if fraction >= 5_001:
            fraction += 1
        wakeup = (whole << 9) | (((fraction << 9) // 10_000) & 0x1FF)
    return i, multiplier, wakeup


for argument in sys.argv[1:]:
    rate = int(argument)
    result = encode(rate)
    if result is None:
        print(f"{rate} refused")
    else:
        print(f"{rate} {result[0]} {result[1]} 0x{result[2]:04X}")
