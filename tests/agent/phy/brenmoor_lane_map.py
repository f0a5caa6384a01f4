#!/usr/bin/env python3
"""Independent model of the 40-gigabit SerDes block's address conversion,
multiplexer decode and port-to-lane mapping, for the HSS mapping tests.

Usage: brenmoor_lane_map.py INPUT OUTPUT. Each input line is one request:
  ext ADDRESS              -> the internal address
  mux MUX0 MUX1 INDEX      -> the physical lane of first-stage index INDEX
  map MUX0 MUX1 REG2 REG3 PCS0 PCS1 PCS2 PCS3 EXT0 EXT1 KR2
                           -> per port: valid count lane0 lane1 lane2 lane3
Numbers in the input may be hexadecimal with 0x. One output line per
request, numbers in decimal, -1 for "no lane".
"""
import sys

# First stage: (msb, lsb) of mux register 0 and the second-stage index of
# each field value; second stage: (msb, lsb) of mux register 1 or None, and
# the physical lane of each field value.
FIRST = [((15, 14), [0, 1, 2, 3]), ((7, 6), [4, 5, 6, 7]), ((13, 12), [0, 1, 2, 3]),
         ((11, 10), [0, 1, 2, 3]), ((9, 8), [0, 1, 2, 3]), ((5, 4), [4, 5, 6, 7]),
         ((3, 2), [4, 5, 6, 7]), ((1, 0), [4, 5, 6, 7])]
SECOND = [(None, [0]), ((13, 12), [1, 4, 5, -1]), ((10, 10), [2, 6, -1, -1]),
          ((9, 8), [3, 5, 6, 7]), ((6, 5), [4, 1, 3, -1]), (None, [5]), (None, [6]),
          ((4, 4), [7, 0, -1, -1])]


def ext2int(a):
    if a < 0x8C035:
        return (a & 0x3FFF) + 0xC000
    return ((((a >> 3) & 0xFFC) | (a & 3)) + 0xC000 + ((a << 9) & 0x3800)) & 0xFFFFFFFF


def stage(rows, value, index):
    if index < 0 or index > 7:
        return 0
    field, values = rows[index]
    if field is None:
        return values[0]
    msb, lsb = field
    v = (value >> lsb) & ((1 << (msb - lsb + 1)) - 1)
    return values[v] if v < len(values) else 0


def lane(mux0, mux1, index):
    return stage(SECOND, mux1, stage(FIRST, mux0, index))


def port_map(mux0, mux1, reg2, reg3, pcs, kr2):
    if kr2:
        active = [(p & 0x800000) == 0 for p in pcs]
    else:
        active = [p != 0x800000 for p in pcs]
    enabled = sum(1 for b in range(4) if not (mux1 >> b) & 1) + sum(1 for b in range(4) if not (reg3 >> b) & 1)
    entries = [[0, 0, 0, 0, 0, 0] for _ in range(4)]
    n = sum(active)
    if n == 0:
        return entries
    per = enabled // n
    rank = 0
    for p in range(4):
        if not active[p]:
            continue
        k = rank
        rank += 1
        if per not in (1, 2, 4):
            continue
        indexes = [k, 2 + 3 * k, 3 + 3 * k, 4 + 3 * k][:per]
        if any(i > 7 for i in indexes):
            continue  # would alias another port's lane
        lanes = [lane(mux0, mux1, i) for i in indexes] + [0] * (4 - per)
        entries[p] = [1, per] + lanes
    return entries


def main():
    out = []
    with open(sys.argv[1]) as requests:
        for line in requests:
            words = line.split()
            if not words:
                continue
            nums = [int(w, 0) for w in words[1:]]
            if words[0] == 'ext':
                out.append(str(ext2int(nums[0])))
            elif words[0] == 'mux':
                out.append(str(lane(nums[0], nums[1], nums[2])))
            elif words[0] == 'map':
                entries = port_map(nums[0], nums[1], nums[2], nums[3], nums[4:8], nums[10] != 0)
                out.append(' '.join(' '.join(str(x) for x in e) for e in entries))
    with open(sys.argv[2], 'w') as result:
        result.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
