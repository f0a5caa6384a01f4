#!/usr/bin/env python3
"""Builds and reads WQ72 combo images (whole-flash byte images) for the
10-gigabit flash tests, apart from the module's own code.

  dulme_combo_image.py build[70] OUT SIZE BANK REVISION SEED [WORD=VALUE ...]
      an erased image of SIZE bytes with its valid shadow-RAM bank at byte
      BANK (0 or 0x4000; the other bank's first byte is 0x80), the module
      pointers of the layout below, signed headers (module size at 24,
      security revision at 40, module ID at 60, the 260-byte key at 128,
      device ID at 644; option ROM's at its end - 660) and payloads from SEED,
      and the bank's checksum word 63 (0xBABA rule over words 0 to 0x41).
  dulme_combo_image.py module[70] IMAGE MODULE OUT
      the module's bytes as the valid bank's pointer word and word 65 (or the
      fixed size) place them, into OUT; prints "offset size".
  dulme_combo_image.py check IMAGE
      exit 0 when the valid bank's checksum holds.
The "70" forms build and read WQ70 images: 4 KiB banks at 0 and 4096,
modules 9, 20 and the free area of 256 KiB, the option ROM of 512 KiB (cut
at the image's end), pointer words 4, 5, 15 and 62, no signed headers.
"""
import struct
import sys

SECTOR = 4096
# module: (pointer word, sector of its home)
LAYOUT = {9: (4, 0x10), 7: (5, 0x20), 20: (58, 0x30), 12: (77, 0x40), 29: (64, 0x50)}
FIXED = {0: 0x4000, 12: 2048}
SIGNED = {7, 9, 20}
AREA_SECTORS = 0x10  # word 65: every large module is 64 KiB
DEVICE_ID = 0x2A50
BANK_BYTES = 0x4000
WQ70 = False


def use_wq70():
    global LAYOUT, FIXED, SIGNED, BANK_BYTES, WQ70
    LAYOUT = {9: (4, 0x40), 20: (15, 0x80), 29: (62, 0xC0), 7: (5, 0x100)}
    FIXED = {0: 4096, 9: 0x40000, 20: 0x40000, 29: 0x40000, 7: 0x80000}
    SIGNED = set()
    BANK_BYTES = 4096
    WQ70 = True


def bank_of(data):
    for start in (0, BANK_BYTES):
        if len(data) > start and data[start] & 0xC0 == 0x40:
            return start
    return None


def words_of(data, start, count):
    return list(struct.unpack_from('<%dH' % count, data, start))


def checksum(words):
    total = sum(w for i, w in enumerate(words[:0x42]) if i != 0x3F)
    return (0xBABA - total) & 0xFFFF


def size_of(module, words, offset=0, image_size=None):
    size = FIXED.get(module, words[65] << 12)
    if WQ70 and module == 7 and image_size is not None:
        size = min(size, image_size - offset)
    return size


def build(out, size, bank, revision, seed, items):
    data = bytearray(b'\xff' * size)
    words = [0xFFFF] * (BANK_BYTES // 2)
    words[0] = 0x0440  # 1024 words, as the adapter's shadow RAM
    for i in range(0x0F, 0x42):
        words[i] = (0x2000 + i * 3) & 0xFFFF
    for i in range(0x46, 0x4C):
        words[i] = 0  # no minimal security revision kept
    for module, (word, sector) in LAYOUT.items():
        words[word] = 0x8000 | sector
    words[65] = AREA_SECTORS
    for item in items:
        word, value = item.split('=')
        words[int(word, 0)] = int(value, 0) & 0xFFFF
    words[0x3F] = checksum(words)
    struct.pack_into('<%dH' % len(words), data, bank, *words)
    data[BANK_BYTES - bank] = 0x80  # the other bank is not valid
    for module, (word, sector) in LAYOUT.items():
        if module == 29:
            continue
        start = sector * SECTOR
        length = size_of(module, words, start, size)
        for i in range(length):
            data[start + i] = (seed + module * 13 + i * 7 + (i >> 8)) & 0xFF
        if module in SIGNED:
            header = start + (length - 660 if module == 7 else 0)
            struct.pack_into('<I', data, header + 24, length)
            struct.pack_into('<I', data, header + 40, revision)
            struct.pack_into('<I', data, header + 60, 0x100 + module)
            data[header + 128:header + 388] = bytes((module + k) & 0xFF for k in range(260))
            struct.pack_into('<H', data, header + 644, DEVICE_ID)
    open(out, 'wb').write(data)


def module(path, number, out):
    data = open(path, 'rb').read()
    bank = bank_of(data)
    words = words_of(data, bank, BANK_BYTES // 2)
    if number == 0:
        offset = bank
    else:
        pointer = words[LAYOUT[number][0]]
        offset = (pointer & 0x7FFF) * SECTOR if pointer & 0x8000 else pointer
    length = size_of(number, words, offset, len(data))
    open(out, 'wb').write(data[offset:offset + length])
    print(offset, length)


def main(argv):
    if argv[1].endswith('70'):
        use_wq70()
        argv[1] = argv[1][:-2]
    if argv[1] == 'build':
        build(argv[2], int(argv[3], 0), int(argv[4], 0), int(argv[5], 0), int(argv[6], 0), argv[7:])
    elif argv[1] == 'module':
        module(argv[2], int(argv[3], 0), argv[4])
    elif argv[1] == 'check':
        data = open(argv[2], 'rb').read()
        bank = bank_of(data)
        if bank is None:
            return 1
        words = words_of(data, bank, 0x42)
        return 0 if words[0x3F] == checksum(words) else 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
