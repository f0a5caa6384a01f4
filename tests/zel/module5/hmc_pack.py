#!/usr/bin/env python3
# An independent packer of the LAN queue contexts. For every member of the
# receive and transmit context it prints one unpacked record with only that
# member set (all ones in its width), and one record with every member set
# to a pattern; each line: kind, the record's bytes, the packed context's
# bytes (hexadecimal).
#
# Rows: (offset in the unpacked record, size in bytes, width, lowest bit).
RX = [(0, 2, 13, 0), (2, 2, 8, 13), (8, 8, 57, 32), (16, 2, 13, 89), (18, 2, 7, 102), (20, 2, 5, 109),
      (22, 1, 2, 114), (23, 1, 1, 116), (24, 1, 1, 117), (25, 1, 1, 118), (26, 1, 1, 119), (27, 1, 4, 120),
      (28, 1, 2, 124), (29, 1, 1, 127), (32, 4, 14, 174), (36, 1, 1, 193), (37, 1, 1, 194), (38, 1, 1, 195),
      (39, 1, 1, 196), (40, 2, 3, 198), (44, 2, 16, 132), (46, 2, 16, 148), (48, 1, 4, 128), (42, 1, 1, 201)]
TX = [(0, 2, 13, 0), (2, 1, 1, 30), (8, 8, 57, 32), (16, 1, 1, 89), (17, 1, 1, 90), (18, 1, 1, 91),
      (19, 1, 1, 92), (22, 1, 8, 96), (20, 2, 13, 128), (23, 1, 1, 160), (24, 2, 13, 161), (26, 1, 1, 174),
      (27, 1, 1, 175), (28, 1, 1, 176), (32, 8, 64, 192), (40, 4, 32, 896), (44, 2, 10, 980), (46, 1, 1, 990),
      (48, 2, 13, 13), (50, 1, 1, 26), (51, 1, 1, 27), (52, 1, 1, 28), (53, 1, 1, 29), (54, 1, 7, 384),
      (55, 1, 2, 391), (56, 1, 2, 393), (57, 1, 4, 395), (58, 2, 16, 399), (60, 2, 16, 415), (62, 1, 1, 453),
      (63, 1, 1, 454), (64, 1, 2, 456), (65, 1, 1, 458), (68, 4, 18, 478), (72, 4, 14, 498), (76, 1, 1, 512),
      (77, 1, 1, 513), (78, 1, 1, 514), (79, 1, 1, 515), (80, 1, 1, 516), (81, 1, 1, 517), (82, 2, 10, 518),
      (84, 4, 18, 528), (88, 1, 3, 546), (89, 1, 3, 549), (90, 2, 16, 552), (92, 2, 16, 568), (94, 1, 8, 584),
      (96, 4, 22, 592), (100, 2, 16, 614), (104, 8, 64, 640), (112, 8, 64, 704), (120, 8, 64, 768),
      (128, 2, 10, 832), (130, 2, 10, 842), (132, 2, 10, 852), (136, 8, 52, 928)]
KINDS = {'rx': (RX, 56, 32), 'tx': (TX, 144, 128)}


def emit(kind, values):
    rows, record_size, context_size = KINDS[kind]
    record = bytearray(record_size)
    context = 0
    for (offset, size, width, lowest), value in zip(rows, values):
        value &= (1 << width) - 1
        record[offset:offset + size] = value.to_bytes(size, 'little')
        context |= value << lowest
    print(kind, record.hex(), context.to_bytes(context_size, 'little').hex())


for kind, (rows, _, _) in KINDS.items():
    for i in range(len(rows)):
        emit(kind, [(1 << rows[i][2]) - 1 if j == i else 0 for j in range(len(rows))])
    emit(kind, [(0x9E3779B97F4A7C15 * (j + 1)) >> (j % 7) for j in range(len(rows))])
