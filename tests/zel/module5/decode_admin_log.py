#!/usr/bin/env python3
# Decodes the simulated firmware's admin-queue log with struct alone and
# prints what the command layouts say: the firmware version, the NVM words
# read (which must lie between a granted NVM request and its release), the
# capability counts and the shutdown flag. Exits 1 on a layout violation.
import struct
import sys

DESC = struct.Struct('<HHHHIIIIII')  # flags opcode datalen retval cookie_h cookie_l p0 p1 addr_h addr_l


def records(path):
    data = open(path, 'rb').read()
    at = 0
    while at < len(data):
        written, back = data[at:at + 32], data[at + 32:at + 64]
        at += 64
        buffers = []
        for _ in range(2):
            (length,) = struct.unpack_from('<I', data, at)
            buffers.append(data[at + 4:at + 4 + length])
            at += 4 + length
        yield written, back, buffers[0], buffers[1]


def fail(text):
    print(text)
    sys.exit(1)


def main():
    words = {}
    owned = False
    lines = []
    caps = {}
    for written, back, buf_in, buf_out in records(sys.argv[1]):
        flags, opcode, datalen, _, _, _, _, _, addr_h, addr_l = DESC.unpack(written)
        b_flags, _, b_datalen, retval, _, _, _, _, _, _ = DESC.unpack(back)
        if not flags & 0x2000:
            fail('opcode 0x%04X without SI' % opcode)
        if opcode == 0x0001:
            build, fw_maj, fw_min, api_maj, api_min = struct.unpack_from('<IHHHH', back, 20)
            if not lines:
                lines.append('version %u.%u build 0x%X api %u.%u' % (fw_maj, fw_min, build, api_maj, api_min))
        elif opcode == 0x0008:
            resource, access = struct.unpack_from('<HH', written, 16)
            (number,) = struct.unpack_from('<I', written, 24)
            if resource != 1 or access != 1 or number != 0:
                fail('request of resource %d access %d number %d' % (resource, access, number))
            owned = retval == 0
        elif opcode == 0x0009:
            (resource,) = struct.unpack_from('<H', written, 16)
            if resource != 1:
                fail('release of resource %d' % resource)
            owned = False
        elif opcode == 0x0701:
            last, module, length = struct.unpack_from('<BBH', written, 16)
            (offset,) = struct.unpack_from('<I', written, 20)
            if not owned:
                fail('NVM read at 0x%X without ownership' % offset)
            if flags & 0x1400 != 0x1000 or bool(flags & 0x200) != (length > 512) or datalen != length:
                fail('NVM read flags 0x%04X datalen %d length %d' % (flags, datalen, length))
            if addr_h == 0 and addr_l == 0:
                fail('NVM read without a buffer address')
            if len(buf_out) != length or not last & 1:
                fail('NVM read of %d bytes answered %d, last %d' % (length, len(buf_out), last))
            if module == 0:
                for i in range(length // 2):
                    words[offset // 2 + i] = struct.unpack_from('<H', buf_out, 2 * i)[0]
        elif opcode in (0x000A, 0x000B):
            (count,) = struct.unpack_from('<I', back, 20)
            if flags & 0x1000 == 0 or bool(flags & 0x200) != (datalen > 512) or len(buf_out) < 32 * count:
                fail('capability list flags 0x%04X datalen %d' % (flags, datalen))
            ids = [struct.unpack_from('<H', buf_out, 32 * i)[0] for i in range(count)]
            caps[opcode] = len(ids)
        elif opcode == 0x0003:
            (unloading,) = struct.unpack_from('<I', written, 16)
            lines.append('unloading %d' % unloading)
    pointer = words[0x17]
    lines.insert(1, 'nvm-version 0x%04X' % words[0x18])
    lines.insert(2, 'eetrack 0x%08X' % (words[0x2E] << 16 | words[0x2D]))
    lines.insert(3, 'oem 0x%08X' % (words[pointer + 0x83] << 16 | words[pointer + 0x84]))
    lines.insert(4, 'dev-caps %d func-caps %d' % (caps.get(0x000B, 0), caps.get(0x000A, 0)))
    print('\n'.join(lines))


main()
