#!/usr/bin/env python3
"""Independent bit packer for the transmit equaliser tests.

Computes each expected register value from the field layouts (highest and
lowest bit of every tap) and writes one "name value" line per case (to the file named
by the first argument, else to standard output), the
value in hexadecimal. The C++ tests compare the models' write logs with it.
"""


def place(value, fields, keep_mask):
    """Keeps the bits of keep_mask from value and puts each (msb, lsb, tap)."""
    out = value & keep_mask
    for msb, lsb, tap in fields:
        width = msb - lsb + 1
        assert 0 <= tap < (1 << width), (msb, lsb, tap)
        out |= tap << lsb
    return out


def mask_of(ranges):
    m = 0
    for msb, lsb in ranges:
        m |= ((1 << (msb - lsb + 1)) - 1) << lsb
    return m


CASES = {
    # Ravesk73 "10G-KR-INIT" (layout B): CM1 16..11, C1 22..17, C0 28..23;
    # bits 31..29 and 10..0 kept.
    "kr_init_5_40_10_from_0": place(0, [(16, 11, 5), (22, 17, 10), (28, 23, 40)], mask_of([(31, 29), (10, 0)])),
    "kr_init_5_40_10_from_ones": place(0xFFFFFFFF, [(16, 11, 5), (22, 17, 10), (28, 23, 40)],
                                       mask_of([(31, 29), (10, 0)])),
    # A KR-INIT register holding CM1 5 and C0 40 alone.
    "kr_init_holding_5_40": place(0, [(16, 11, 5), (28, 23, 40)], 0),
    # Layout A ("10G-KR-PRESET"): CM1 19..14, C1 25..20, C0 31..26; 13..0 kept.
    "kr_preset_3_30_7_from_ones": place(0xFFFFFFFF, [(19, 14, 3), (25, 20, 7), (31, 26, 30)], mask_of([(13, 0)])),
    # Layout C (stored modes): CM1 5..0, C1 13..8, C0 21..16; 31..22, 15..14
    # and 7..6 kept.
    "stored_1_20_2_from_ones": place(0xFFFFFFFF, [(5, 0, 1), (13, 8, 2), (21, 16, 20)],
                                     mask_of([(31, 22), (15, 14), (7, 6)])),
    # 2.5G KX at 0x5518: CM1 15..10, C0 21..16, C1 27..22; 0xF00003FF kept.
    "kx2p5_5_40_10_from_ones": place(0xFFFFFFFF, [(15, 10, 5), (21, 16, 40), (27, 22, 10)],
                                     mask_of([(9, 0), (31, 28)])),
    # Ondel forced taps: bit 0 force, pre 5..1, main 12..6, post 18..13.
    "ondel_forced_5_40_10": place(0, [(0, 0, 1), (5, 1, 5), (12, 6, 40), (18, 13, 10)], 0),
    # Ondel observed codes 3, 40, 8 (pre 4..0, main 11..5, post 17..12) and
    # divisor 100 in bits 21..15.
    "ondel_codes_3_40_8": place(0, [(4, 0, 3), (11, 5, 40), (17, 12, 8)], 0),
    "ondel_divisor_100": place(0, [(21, 15, 100)], 0),
    # OR4223 register B with CM1 10 (12..8) and C1 20 (5..0).
    "or4223_b_cm1_10_c1_20": place(0, [(12, 8, 10), (5, 0, 20)], 0),
}

if __name__ == "__main__":
    import sys
    lines = "".join(f"{name} {value:x}\n" for name, value in CASES.items())
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w") as out:
            out.write(lines)
    else:
        sys.stdout.write(lines)
