#!/usr/bin/env python3
"""NVM images of the switch host interface written from their description
alone, and their checksums computed independently.

  build OUT [key=value ...]  writes an image: base configuration (pointers,
      sizes, bank bit, version, ETrack), module 23 with its MAC areas, module
      24, bank A and bank B, every checksum sealed. Keys: salt, bank (a|b),
      mac (a byte for the MAC areas), etrack, size23, size24, sizeA, sizeB,
      at23, at24, atA, atB, length.
  check FILE  prints "module stored computed" for modules 22, 23 and 24 of
      an image or a flash dump, the base word with the active bank."""
import sys

BASE = 4096
SUB = 0x4546


def put24(image, at, value):
    image[at:at + 3] = bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))


def get24(image, at):
    return image[at] << 16 | image[at + 1] << 8 | image[at + 2]


def where(image, module):
    pointer_at = {23: 13, 24: 17, 26: 21, 25: 25}[module]
    return get24(image, pointer_at), image[pointer_at - 1] * 4096


def checksums(image):
    """(stored, computed) for modules 22, 23 and 24."""
    out = {}
    at, size = where(image, 23)
    out[23] = (image[at + 4094] | image[at + 4095] << 8,
               (sum(image[at:at + size]) - image[at + 4094] - image[at + 4095] - SUB) & 0xFFFF)
    at, size = where(image, 24)
    out[24] = (image[at + 4] | image[at + 5] << 8,
               (sum(image[at:at + size]) - image[at + 4] - image[at + 5] - SUB) & 0xFFFF)
    bank_at, bank_size = where(image, 25 if image[11] & 1 else 26)
    out[22] = (image[126] | image[127] << 8,
               (sum(image[0:126]) + sum(image[bank_at:bank_at + bank_size]) - SUB) & 0xFFFF)
    return out


def seal(image):
    sums = checksums(image)
    for module, place in ((23, 4094), (24, 4)):
        at, _ = where(image, module)
        value = sums[module][1]
        image[at + place] = value & 0xFF
        image[at + place + 1] = value >> 8
    value = checksums(image)[22][1]
    image[126] = value & 0xFF
    image[127] = value >> 8


def build(path, options):
    o = {"salt": "0", "bank": "a", "mac": "0x5a", "etrack": "0x80001234", "size23": "1", "size24": "1",
         "sizeA": "16", "sizeB": "16", "at23": "0x1000", "at24": "0x2000", "atA": "0x10000", "atB": "0x20000",
         "length": "0x30000"}
    o.update(options)
    n = {k: int(v, 0) for k, v in o.items() if k != "bank"}
    image = bytearray(n["length"])
    for i in range(BASE, len(image)):
        image[i] = (i * 7 + (i >> 12) + n["salt"]) & 0xFF
    for i in range(30, 126):
        image[i] = i
    for module, size, at in ((23, "size23", "at23"), (24, "size24", "at24"), (26, "sizeA", "atA"),
                             (25, "sizeB", "atB")):
        pointer_at = {23: 13, 24: 17, 26: 21, 25: 25}[module]
        put24(image, pointer_at, n[at])
        image[pointer_at - 1] = n[size]
    bank_b = o["bank"] == "b"
    image[11] = 1 if bank_b else 0
    put24(image, 1, n["atB"] if bank_b else n["atA"])
    image[4:8] = bytes((0x00, 0x05, 0x01, 0x02))
    image[84:88] = n["etrack"].to_bytes(4, "little")
    at23 = n["at23"]
    for i in list(range(8, 80)) + list(range(92, 124)):
        image[at23 + i] = n["mac"]
    seal(image)
    with open(path, "wb") as f:
        f.write(image)


def main():
    if sys.argv[1] == "build":
        build(sys.argv[2], dict(a.split("=", 1) for a in sys.argv[3:]))
    else:
        with open(sys.argv[2], "rb") as f:
            image = bytearray(f.read())
        for module, (stored, computed) in sorted(checksums(image).items()):
            print("%d %04x %04x" % (module, stored, computed))


main()
