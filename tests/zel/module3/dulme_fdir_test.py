"""The flow director's two hashes written out independently of the C code.

argv: bucket key, signature key (hex), then one item per flow:
input:mask (each 56 bytes as hex). Prints, per flow, the signature hash of
the input (input word reduced to its flow-type byte, common word the XOR of
words 1 to 13) and the perfect hash of the input under the mask, in hex.
"""
import sys

M32 = 0xFFFFFFFF


def words(data):
    return [int.from_bytes(data[4 * i:4 * i + 4], "big") for i in range(14)]


def swap_halves(v):
    return ((v >> 16) | (v << 16)) & M32


def signature_hash(bk, sk, inp, com):
    hi = com
    lo = swap_halves(hi)
    hi ^= inp ^ (inp >> 16)
    acc = {"common": 0, "bucket": 0, "signature": 0}

    def fold(bit, half, n):
        in_b, in_s = (bk >> bit) & 1, (sk >> bit) & 1
        if in_b and in_s:
            acc["common"] ^= half >> n
        elif in_b:
            acc["bucket"] ^= half >> n
        elif in_s:
            acc["signature"] ^= (half << (16 - n)) & M32

    fold(0, lo, 0)
    fold(16, hi, 0)
    lo ^= (inp ^ (inp << 16)) & M32
    for n in range(1, 16):
        fold(n, lo, n)
        fold(n + 16, hi, n)
    bucket = (acc["bucket"] ^ acc["common"]) & 0x7FFF
    signature = (acc["signature"] ^ (acc["common"] << 16)) & 0x7FFF0000
    return signature ^ bucket


def perfect_hash(bk, data, mask):
    w = [a & b for a, b in zip(words(data), words(mask))]
    flow = w[0]
    hi = 0
    for x in w[1:]:
        hi ^= x
    lo = swap_halves(hi)
    hi ^= flow ^ (flow >> 16)
    bucket = 0
    for n in range(16):
        if n == 1:
            lo ^= (flow ^ (flow << 16)) & M32
        if (bk >> n) & 1:
            bucket ^= lo >> n
        if (bk >> (n + 16)) & 1:
            bucket ^= hi >> n
    return bucket & 0x1FFF


def main():
    bk, sk = int(sys.argv[1], 16), int(sys.argv[2], 16)
    for item in sys.argv[3:]:
        inp_hex, mask_hex = item.split(":")
        data, mask = bytes.fromhex(inp_hex), bytes.fromhex(mask_hex)
        w = words(data)
        common = 0
        for x in w[1:]:
            common ^= x
        sig = signature_hash(bk, sk, w[0] & 0x00FF0000, common)
        print("%x %x" % (sig, perfect_hash(bk, data, mask)))


main()
