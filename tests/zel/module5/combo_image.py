#!/usr/bin/env python3
"""Builds and reads 40-gigabit combo images (whole-flash images of little-
endian words) for the tests, independently of the module's code.

  combo_image.py build OUT SIZE BANK [WORD=VALUE ...] [fill:START:LENGTH:SEED ...]
      an image of SIZE bytes, erased, whose shadow-RAM bank at byte BANK (0 or
      0x10000) is valid and holds the given words (a checksum word 63 by the
      0xBABA rule), with byte ranges filled from a seed.
  combo_image.py module IMAGE WORD...
      for each pointer word of the valid bank: the module's byte offset (a
      sector pointer counts 4 KiB sectors, a word pointer words from the
      image's start), or "none".
"""
import struct
import sys


def words_of(data):
    return list(struct.unpack('<%dH' % (len(data) // 2), data))


def valid(control):
    return control & 0xC0 == 0x40


def bank_of(data):
    for start in (0, 0x10000):
        if len(data) > start + 1 and valid(data[start] | data[start + 1] << 8):
            return start
    return None


def checksum(bank_words):
    windows = [range(bank_words[47], bank_words[47] + 512), range(bank_words[62], bank_words[62] + 512)]
    total = sum(w for i, w in enumerate(bank_words) if i != 63 and not any(i in r for r in windows))
    return (0xBABA - total) & 0xFFFF


def build(out, size, bank, items):
    data = bytearray(b'\xff' * size)
    sr = [0xFFFF] * 0x8000
    sr[0] = 0x0040
    fills = []
    for item in items:
        if item.startswith('fill:'):
            _, start, length, seed = item.split(':')
            fills.append((int(start, 0), int(length, 0), int(seed, 0)))
        else:
            word, value = item.split('=')
            sr[int(word, 0)] = int(value, 0) & 0xFFFF
    sr[63] = checksum(sr)
    data[bank:bank + 0x10000] = struct.pack('<32768H', *sr)
    for start, length, seed in fills:
        for i in range(length):
            data[start + i] = (seed + 7 * i) & 0xFF
    open(out, 'wb').write(data)


def module(path, pointer_words):
    data = open(path, 'rb').read()
    bank = bank_of(data)
    if bank is None:
        print('no valid bank')
        return 1
    sr = words_of(data[bank:bank + 0x10000])
    for word in pointer_words:
        pointer = sr[word]
        if pointer in (0x7FFF, 0xFFFF):
            print('none')
        elif pointer & 0x8000:
            print('0x%X' % ((pointer & 0x7FFF) << 12))
        else:
            print('0x%X' % (pointer * 2))
    return 0


if __name__ == '__main__':
    if sys.argv[1] == 'build':
        build(sys.argv[2], int(sys.argv[3], 0), int(sys.argv[4], 0), sys.argv[5:])
        sys.exit(0)
    sys.exit(module(sys.argv[2], [int(w, 0) for w in sys.argv[3:]]))
