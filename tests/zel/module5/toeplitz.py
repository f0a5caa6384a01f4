# The Toeplitz hash of receive-side scaling, written apart from the
# simulator's: key and input as hex strings, the hash printed in decimal.
import sys

key = bytes.fromhex(sys.argv[1])
data = bytes.fromhex(sys.argv[2])
k = int.from_bytes(key, 'big')
bits = len(key) * 8
h = 0
for i, byte in enumerate(data):
    for b in range(8):
        if byte & (0x80 >> b):
            h ^= (k >> (bits - 32 - (8 * i + b))) & 0xFFFFFFFF
print(h)
