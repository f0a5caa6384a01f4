#!/usr/bin/env python3
# The shadow-RAM software checksum computed independently: 0xBABA minus the
# sum of all words of the shadow RAM except word 0x3F and the 512 words after
# the pointers in words 0x2F and 0x3E. Arguments: the image file (little-
# endian words) and the shadow RAM's size in words.
import struct
import sys

data = open(sys.argv[1], 'rb').read()
size = int(sys.argv[2])
words = struct.unpack('<%dH' % (len(data) // 2), data)
windows = [range(words[0x2F], words[0x2F] + 512), range(words[0x3E], words[0x3E] + 512)]
total = sum(w for i, w in enumerate(words[:size]) if i != 0x3F and not any(i in r for r in windows))
print('0x%04X' % ((0xBABA - total) & 0xFFFF))
