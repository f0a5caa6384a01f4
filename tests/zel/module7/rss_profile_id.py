#!/usr/bin/env python3
# Computes the flow profile IDs of an RSS configuration independently of the
# module: the hashed fields' own header bits (from the field table) with the
# extra headers make the header bits; an ID is the low 32 bits of the hashed
# fields, the header bits from bit 32, and bit 63 for the tunnelled form.
# Arguments: hashed fields and extra header bits (either base). Prints the
# plain and the tunnelled ID in hexadecimal.
import sys

# Header bit of each field ID 0-29 (0: none of its own).
FIELD_HEADERS = [0x1, 0x1, 0x2, 0x2, 0x1, 0x4, 0x8, 0, 0, 0, 0, 0x4, 0x4, 0x8, 0x8,
                 0x40, 0x40, 0x80, 0x80, 0x100, 0x100, 0x40, 0x10, 0x10, 0x10, 0x10, 0x10, 0x20, 0x20, 0x200]

fields = int(sys.argv[1], 0)
headers = int(sys.argv[2], 0) if len(sys.argv) > 2 else 0
for field, header in enumerate(FIELD_HEADERS):
    if fields >> field & 1:
        headers |= header
plain = (fields & 0xFFFFFFFF) | (headers & 0x3FFFFFFF) << 32
print('%016x %016x' % (plain, plain | 1 << 63))
