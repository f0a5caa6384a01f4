"""Checks iWARP cluster EEPROM images, written out independently of the C code.

argv: image files, each 1024 little-endian 16-bit words. For each image the
section chain is followed from word 0 (S1 = 4 x v + 1, v the low byte of
word 0 AND 0x7F, doubled when its bit 7 is set; S(k+1) = Sk + 4 x Lk x
(Hk + 1) for k = 1..3 with the header word at Sk + 1; S5 = S4 + 4 x (L1 +
L2 + L3 + L4)), every section must lie inside the image and carry its
signature at Sk + 2, and word S2 + 63 must be the 16-bit sum of S2 .. S2 +
62. Prints one line per image: "ok S1 S2 S3 S4 S5 checksum" or "bad <why>";
exits 1 when any image is bad.
"""
import struct
import sys

WORDS = 1024
SIGNATURES = [0x5746, 0x5753, 0x414D, 0x4F52, 0x464E]


def starts(words):
    b = words[0] & 0xFF
    v = b & 0x7F
    if b & 0x80:
        v *= 2
    s = [(4 * v + 1) & 0xFFFF]
    lows = []
    for k in range(4):
        if s[k] + 1 >= WORDS:
            return s, "section %d header outside the image" % (k + 1)
        header = words[s[k] + 1]
        low, high = header & 0xFF, header >> 8
        lows.append(low)
        if k < 3:
            s.append((s[k] + 4 * low * (high + 1)) & 0xFFFF)
        else:
            s.append((s[k] + 4 * sum(lows)) & 0xFFFF)
    return s, None


def check(words):
    if len(words) != WORDS:
        return "bad %d words" % len(words)
    s, why = starts(words)
    if why:
        return "bad " + why
    for k, start in enumerate(s):
        if start + 2 >= WORDS:
            return "bad section %d at %d outside the image" % (k + 1, start)
        if words[start + 2] != SIGNATURES[k]:
            return "bad section %d signature 0x%04x" % (k + 1, words[start + 2])
    s2 = s[1]
    if s2 + 63 >= WORDS:
        return "bad checksum word outside the image"
    total = sum(words[s2:s2 + 63]) & 0xFFFF
    if words[s2 + 63] != total:
        return "bad checksum 0x%04x, the words sum to 0x%04x" % (words[s2 + 63], total)
    return "ok " + " ".join(str(x) for x in s) + " 0x%04x" % total


def main():
    failed = False
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        words = list(struct.unpack("<%dH" % (len(data) // 2), data[: len(data) // 2 * 2]))
        line = check(words)
        failed = failed or line.startswith("bad")
        print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
