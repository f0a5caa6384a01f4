#!/usr/bin/env python3
# Computes the shadow-RAM checksum of a 100-gigabit flash image with struct
# alone: the valid bank (control word bits 7:6 = 01) holds the shadow RAM;
# the checksum is 0xBABA minus the sum of its words, leaving out word 0x3F
# and the two 512-word areas whose starts words 0x2F and 0x3E hold.
# Arguments: the image file and the shadow RAM's size in words. Prints the
# checksum and the stored word 0x3F as hexadecimal.
import struct
import sys

image = open(sys.argv[1], 'rb').read()
words = int(sys.argv[2])
bank = 0 if image[0] & 0xC0 == 0x40 else 0x10000


def word(i):
    return struct.unpack_from('<H', image, bank + 2 * i)[0]


a, b = word(0x2F), word(0x3E)
total = 0
for i in range(words):
    if i == 0x3F or a <= i < a + 512 or b <= i < b + 512:
        continue
    total = (total + word(i)) & 0xFFFF
print('%04x %04x' % ((0xBABA - total) & 0xFFFF, word(0x3F)))
