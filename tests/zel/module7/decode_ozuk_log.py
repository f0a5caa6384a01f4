#!/usr/bin/env python3
# Decodes the simulated 100-gigabit firmware's command log with struct alone
# and prints what the command layouts say: the version answer, the capability
# lists and the switch configuration with its cursor. Exits 1 on a layout
# violation.
import struct
import sys

DESC = struct.Struct('<HHHHIIIIII')  # flags opcode datalen retval cookie_h cookie_l p0 p1 addr_h addr_l
SI, BUF, LB, RD = 0x2000, 0x1000, 0x0200, 0x0400


def records(path):
    data = open(path, 'rb').read()
    at = 0
    while at < len(data):
        (channel,) = struct.unpack_from('<I', data, at)
        request, answer = data[at + 4:at + 36], data[at + 36:at + 68]
        at += 68
        buffers = []
        for _ in range(2):
            (length,) = struct.unpack_from('<I', data, at)
            buffers.append(data[at + 4:at + 4 + length])
            at += 4 + length
        yield channel, request, answer, buffers[0], buffers[1]


def fail(text):
    print(text)
    sys.exit(1)


def buffer_flags(length):
    return SI | BUF | (LB if length > 512 else 0)


def main():
    lines = []
    caps = {}
    ports = vsi = None
    cursor_expected = 0
    for channel, request, answer, buf_in, buf_out in records(sys.argv[1]):
        flags, opcode, datalen, retval = DESC.unpack(request)[:4]
        if opcode == 0x0001:
            if flags != SI or datalen != 0 or any(request[4:]):
                fail('version request not a bare direct command')
            build, = struct.unpack_from('<I', answer, 20)
            fw = struct.unpack_from('<BBBB', answer, 24)
            api = struct.unpack_from('<BBBB', answer, 28)
            lines.append('version %d.%d.%d api %d.%d.%d build 0x%X' % (fw[1], fw[2], fw[3], api[1], api[2], api[3], build))
        elif opcode in (0x000A, 0x000B):
            if flags != buffer_flags(datalen) or datalen % 32 or any(request[16:24]):
                fail('capability request flags 0x%04X length %d' % (flags, datalen))
            count, = struct.unpack_from('<I', answer, 20)
            if struct.unpack_from('<H', answer, 6)[0] == 9:
                continue  # the firmware asked for room for count elements
            if len(buf_out) < 32 * count:
                fail('capability answer shorter than its count')
            ids = []
            for i in range(count):
                cap_id, major, minor, number, logical, physical = struct.unpack_from('<HBBIII', buf_out, 32 * i)
                if any(buf_out[32 * i + 16:32 * i + 32]):
                    fail('reserved bytes of capability %d not zero' % cap_id)
                ids.append(cap_id)
            caps['dev' if opcode == 0x000B else 'func'] = ids
        elif opcode == 0x0200:
            if flags != buffer_flags(datalen) or datalen != 2048:
                fail('switch configuration request flags 0x%04X length %d' % (flags, datalen))
            cursor, = struct.unpack_from('<H', request, 18)
            if cursor != cursor_expected:
                fail('cursor %d where %d was handed back' % (cursor, cursor_expected))
            cursor_expected, count = struct.unpack_from('<HH', answer, 18)
            for i in range(count):
                word0, swid, pfvf = struct.unpack_from('<HHH', buf_out, 6 * i)
                kind, number = word0 >> 14, word0 & 0x3FF
                if kind in (0, 1):
                    ports = (ports or 0) + 1
                elif kind == 2:
                    vsi = number
    if cursor_expected != 0:
        fail('switch configuration left unfinished')
    lines.append('dev-caps %s' % ' '.join(str(i) for i in caps.get('dev', [])))
    lines.append('func-caps %s' % ' '.join(str(i) for i in caps.get('func', [])))
    lines.append('switch ports %s vsi %s' % (ports, vsi))
    print('\n'.join(lines))


main()
