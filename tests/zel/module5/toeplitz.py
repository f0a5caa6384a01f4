# The Toeplitz hash of receive-side scaling, written apart from the
# simulator's: key and inputs as hex strings, one hash per input printed in
# decimal, a line each.
import sys

key = bytes.fromhex(sys.argv[1])
k = int.from_bytes(key, 'big')
bits = len(key) * 8
for text in sys.argv[2:]:
    data = bytes.fromhex(text)
    h = 0
    for i, byte in enumerate(data):
        for b in range(8):
            if byte & (0x80 >> b):
                h ^= (k >> (bits - 32 - (8 * i + b))) & 0xFFFFFFFF
    print(h)
