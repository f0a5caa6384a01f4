#!/usr/bin/env python3
"""Independent rendering of the sensor conversions: prints one line
"<kind> <channel> <raw> <expected>" per raw value of every reading kind, then
"end". Kinds: t17 (classic temperature), v17 (classic voltage), t27 and
t27alt (IP-type-27 temperature with either constant pair), v27 (IP-type-27
voltage)."""

TEMP_FAILED = -1000000


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def plausible(value):
    return value if -40000 <= value <= 125000 else TEMP_FAILED


def classic_temperature(raw):
    signed = raw - 4096 if raw & 0x800 else raw
    return plausible(signed * 125)


def type27_temperature(raw, alt):
    k, m = (3576750, 2395) if alt else (3560350, 2374)
    return plausible(trunc_div(k - raw * m, 2500) * 250)


def type27_voltage(raw, channel):
    scale = {6: 510, 7: 1020}.get(channel, 255)
    return ((scale * raw) >> 9) & 0xFFF


for raw in range(4096):
    print("t17 0 %d %d" % (raw, classic_temperature(raw)))
for raw in range(2048):
    print("v17 0 %d %d" % (raw, raw))
    print("t27 0 %d %d" % (raw, type27_temperature(raw, False)))
    print("t27alt 0 %d %d" % (raw, type27_temperature(raw, True)))
    for channel in (0, 6, 7):
        print("v27 %d %d %d" % (channel, raw, type27_voltage(raw, channel)))
print("end")
