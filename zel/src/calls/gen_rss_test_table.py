#!/usr/bin/env python3
"""Writes rss_test_table.cpp: the access layer's 88 RSS test rows, each with
the Toeplitz hash its packet must produce under the RSS key the family
modules program (the first 40 bytes of ZelRssRandomKey).

Rows 0-45 are IPv4 (23 TCP rows of hash type 1, 23 address rows of type 2),
rows 46-87 IPv6 (23 TCP rows of type 3, 19 address rows of type 5). The
addresses and ports come from a fixed seed, so the file is reproducible.

How a row reaches the wire (the packet builder's connection records):
IPv4 addresses are host-order u32 values in the last four bytes (on the wire
big-endian); IPv6 addresses are four little-endian u32 words whose low half
goes first, each half as a 16-bit value (so record bytes b0 b1 b2 b3 leave as
b1 b0 b3 b2); ports are u16 values, big-endian on the wire.
"""
import random
import sys

KEY = bytes([
    0x6D, 0x5A, 0x56, 0xDA, 0x25, 0x5B, 0x0E, 0xC2, 0x41, 0x67, 0x25, 0x3D, 0x43, 0xA3, 0x8F,
    0xB0, 0xD0, 0xCA, 0x2B, 0xCB, 0xAE, 0x7B, 0x30, 0xB4, 0x77, 0xCB, 0x2D, 0xA3, 0x80, 0x30,
    0xF2, 0x0C, 0x6A, 0x42, 0xB7, 0x3B, 0xBE, 0xAC, 0x01, 0xFA, 0x3C, 0x1E, 0x5A, 0x96, 0x0F,
    0x87, 0x4B, 0xD2, 0x69, 0xA5, 0x2D, 0xC3,
])


def toeplitz(data, key=KEY[:40]):
    """The Toeplitz hash of the bytes under the key, bit by bit."""
    key_bits = int.from_bytes(key, "big")
    key_len = len(key) * 8
    result = 0
    for i, byte in enumerate(data):
        for b in range(8):
            if byte & (0x80 >> b):
                shift = i * 8 + b
                result ^= (key_bits >> (key_len - 32 - shift)) & 0xFFFFFFFF
    return result


def wire_address(record, v6):
    if not v6:
        return bytes(reversed(record[12:16]))
    out = bytearray()
    for w in range(4):
        b = record[4 * w:4 * w + 4]
        out += bytes([b[1], b[0], b[3], b[2]])
    return bytes(out)


def row_hash(src, dst, sport, dport, kind):
    v6 = kind in (3, 5)
    data = wire_address(src, v6) + wire_address(dst, v6)
    if kind in (1, 3):
        data += sport.to_bytes(2, "big") + dport.to_bytes(2, "big")
    return toeplitz(data)


def rows():
    rng = random.Random(0x88)
    out = []
    for kind, count in ((1, 23), (2, 23), (3, 23), (5, 19)):
        for _ in range(count):
            if kind in (1, 2):
                src = bytes(12) + rng.getrandbits(32).to_bytes(4, "little")
                dst = bytes(12) + rng.getrandbits(32).to_bytes(4, "little")
            else:
                src = rng.getrandbits(128).to_bytes(16, "little")
                dst = rng.getrandbits(128).to_bytes(16, "little")
            sport = rng.randrange(1, 65536)
            dport = rng.randrange(1, 65536)
            out.append((src, dst, sport, dport, row_hash(src, dst, sport, dport, kind), kind))
    return out


def emit(stream):
    def array(b):
        return "{" + ", ".join("0x%02X" % x for x in b) + "}"
    stream.write("// The RSS test rows and their expected hashes; written by\n"
                 "// gen_rss_test_table.py (do not edit by hand).\n"
                 "#include \"zel_rss_data.h\"\n\n"
                 "const ZEL_RSS_TEST_ROW Global_ZelRssTestTable[ZEL_RSS_TEST_ROWS] = {\n")
    for src, dst, sport, dport, h, kind in rows():
        stream.write("    {%s,\n     %s,\n     %u, %u, 0x%08Xu, %u},\n" % (array(src), array(dst), sport, dport, h, kind))
    stream.write("};\n")


if __name__ == "__main__":
    emit(sys.stdout)
