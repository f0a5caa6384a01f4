#!/usr/bin/env python3
# Builds a 100-gigabit combo image (a byte copy of the whole flash) for tests,
# from the flash layout alone: two 64 KiB shadow-RAM banks (one valid) with
# the module pointer and size words, the option ROM (7), netlist (13) and NVM
# (14) modules each in two copies with their signed-module headers (size,
# security revision, LAD module ID, device ID, signing key), the netlist's
# identification block, the preserved-field area with its TLVs, the
# immediate-field module, the ETrack and version words and the shadow-RAM
# checksum; optionally one of the leading headers a whole-image file may
# carry (SPI controller, PLDM package, flash descriptor).
#
# Usage: ozuk_combo_image.py OUT [key=value ...]; keys (numbers in any base):
#   size (0x1000000)   bank (0 or 1, the valid bank)   control (copy bits)
#   version (0x0102)   etrack (0x8ABCD123)            sec_rev (3)
#   orom_sec_rev (sec_rev)   lad (0x1234)   device (0x1592)   key_seed (7)
#   key_at (128)   key_length (384)   min_nvm (0)   min_orom (0)
#   min_flags (0)   netlist (0x11)   seed (1)   header (none|spi|pldm|desc)
#   sr_words (8192)   fw (none; major.minor.patch: the NVM module's version
#   record at module byte 0x400, which the simulated firmware runs after an
#   EMP reset)
# Prints the image's module offsets as "module offset size" lines.
import struct
import sys

args = {'size': 0x1000000, 'bank': 0, 'control': 0, 'version': 0x0102, 'etrack': 0x8ABCD123, 'sec_rev': 3,
        'lad': 0x1234, 'device': 0x1592, 'key_seed': 7, 'key_at': 128, 'key_length': 384, 'min_nvm': 0,
        'min_orom': 0, 'min_flags': 0, 'netlist': 0x11, 'seed': 1, 'sr_words': 8192}
header = 'none'
fw = None
out = sys.argv[1]
for item in sys.argv[2:]:
    key, value = item.split('=', 1)
    if key == 'header':
        header = value
    elif key == 'fw':
        fw = [int(part) for part in value.split('.')]
    else:
        args[key] = int(value, 0)
args.setdefault('orom_sec_rev', args['sec_rev'])

image = bytearray(b'\xff' * args['size'])
bank = 0x10000 * args['bank']

# Pointer word, size word (4 KiB sectors), copy bit of the control word.
MODULES = {14: (0x42, 0x40, 0x20), 7: (0x44, 0x20, 0x08), 13: (0x46, 0x10, 0x10)}
PLACES = {14: 0x40000, 7: 0x100000, 13: 0x180000}
PFA_WORD = 0x200
IMMEDIATE_WORD = 0x600


# Writes beyond a short image are dropped: its modules lie partly or wholly
# outside it.
def put16(at, value):
    if at + 2 <= len(image):
        struct.pack_into('<H', image, at, value & 0xFFFF)


def put32(at, value):
    if at + 4 <= len(image):
        struct.pack_into('<I', image, at, value & 0xFFFFFFFF)


def word(index, value):
    put16(bank + 2 * index, value)


# Shadow RAM: recognisable words, then the fields the module reads.
for i in range(0x8000):
    word(i, (i * 5 + args['seed']) & 0xFFFF)
other = 0x10000 - bank
for i in range(0x8000):
    put16(other + 2 * i, 0)
image[bank] = 0x40 | (args['control'] & 0x38)
image[bank + 1] = 0
image[other] = 0x80
word(0x18, args['version'])
word(0x29, args['version'] + 1)
word(0x2D, args['etrack'] & 0xFFFF)
word(0x2E, args['etrack'] >> 16)
word(0x2F, 0x0400)
word(0x3E, 0x0800)
word(0x40, PFA_WORD)
word(0x4E, IMMEDIATE_WORD)

# Modules: both copies, a signed-module header in each copy of 7 and 14.
active = {}
for module, (pointer, sectors, bit) in MODULES.items():
    start = PLACES[module]
    word(pointer, 0x8000 | start // 4096)
    word(pointer + 1, sectors)
    size = sectors * 4096
    for copy in range(2):
        base = start + copy * size
        for at in range(base, min(base + size, len(image)), 4):
            put32(at, (at * 2654435761 + args['seed'] + module) & 0xFFFFFFFF)
        if module in (7, 14):
            h = base if module == 14 else base + size - 660
            put32(h + 24, size)
            put32(h + 40, args['sec_rev'] if module == 14 else args['orom_sec_rev'])
            put32(h + 60, args['lad'] + module)
            put16(h + 644, args['device'])
        if module == 14 and fw:
            image[base + 0x400:base + 0x404] = bytes(fw + [0x5A])
            for k in range(args['key_length']):
                if h + args['key_at'] + k < len(image):
                    image[h + args['key_at'] + k] = (args['key_seed'] + module + k * 3) & 0xFF
        if module == 13:
            # The identification block after the count of word 3.
            put16(base + 6, 4)
            b = base + 2 * (2 * 4 + 6)
            for w in range(48):
                put16(b + 2 * w, 0)
            put32(b + 4, args['netlist'])
            put32(b + 8, 0x22)
            put16(b + 12, 0x33)
            put16(b + 14, 0x44)
            put32(b + 16, 0x55)
            put32(b + 48, 0x77)
            put16(b + 94, 0x66)
    active[module] = (start + (size if args['control'] & bit else 0), size)

# Preserved-field area: MAC addresses, minimum security revisions, the PFA
# checksum, part number and one further TLV.
tlvs = []
for tlv, entries, words_each in ((0x10F, 21, 4), (0x110, 32, 3), (0x133, 1, 4), (0x11E, 60, 3)):
    value = []
    for i in range(entries):
        entry = [(0xA0 | (tlv & 0xF)) << 8 | 0x04, 0x0100 | (args['seed'] & 0xFF), 0x0200 | i]
        value += entry + [0] * (words_each - 3)
    tlvs.append((tlv, value))
tlvs.append((0x130, [args['min_flags'], args['min_nvm'] & 0xFFFF, args['min_nvm'] >> 16, args['min_orom'] & 0xFFFF,
                     args['min_orom'] >> 16]))
tlvs.append((0x3F, [0]))
part = b'K98765-001'
tlvs.append((0x16, [6] + [part[i] << 8 | part[i + 1] for i in range(0, 10, 2)]))
tlvs.append((0x134, [0x1111, 0x2222]))
at = PFA_WORD + 1
checksum_at = None
for tlv, value in tlvs:
    word(at, tlv)
    word(at + 1, len(value))
    if tlv == 0x3F:
        checksum_at = at + 2
    for i, v in enumerate(value):
        word(at + 2 + i, v)
    at += 2 + len(value)
length = at - PFA_WORD
word(PFA_WORD, length)
total = 0
for i in range(length):
    if PFA_WORD + i != checksum_at:
        total = (total + struct.unpack_from('<H', image, bank + 2 * (PFA_WORD + i))[0]) & 0xFFFF
word(checksum_at, (0xBABA - total) & 0xFFFF)

# Immediate fields: length, then (ID, value) pairs; 60 and 61 are the MAC
# kinds 3 and 5.
fields = [(60, 0x0101), (61, 0x0202), (0x70, 0x0303)]
word(IMMEDIATE_WORD, 2 * len(fields))
for i, (fid, value) in enumerate(fields):
    word(IMMEDIATE_WORD + 1 + 2 * i, fid)
    word(IMMEDIATE_WORD + 2 + 2 * i, value)

# Shadow-RAM checksum over sr_words words.
a, b2 = 0x400, 0x800
total = 0
for i in range(args['sr_words']):
    if i == 0x3F or a <= i < a + 512 or b2 <= i < b2 + 512:
        continue
    total = (total + struct.unpack_from('<H', image, bank + 2 * i)[0]) & 0xFFFF
word(0x3F, (0xBABA - total) & 0xFFFF)

# A leading header replaces the first 20 bytes (the image is then no
# flash copy, only recognised by its type).
if header == 'spi':
    image[0:20] = bytes(16) + bytes([0x5A, 0xA5, 0xF0, 0x0F])
elif header == 'pldm':
    image[0:16] = bytes([0xF0, 0x18, 0x87, 0x8C, 0xCB, 0x7D, 0x49, 0x43, 0x98, 0x00, 0xA0, 0x2F, 0x05, 0x9A, 0xCA,
                         0x02])
elif header == 'desc':
    image[0:16] = b'\x01' * 16
    put32(16, 0x0FF0A55A)

with open(out, 'wb') as f:
    f.write(image)
for module in sorted(active):
    print('%d 0x%x 0x%x' % (module, active[module][0], active[module][1]))
