#!/usr/bin/env python3
# Builds a DDP package for the tests with struct alone, from the package
# format: a header (format 1.0.0.0, segment count, offsets), a metadata
# segment (package version and name) and an ozuk segment (device and NVM
# tables, then 4096-byte buffers of sections). The buffers hold, for each of
# the five classification blocks, one section each of XLT1, XLT2, profile
# TCAM, profile redirection and extraction sequences; a boost TCAM section
# with the tunnel entries and, after it, their label section and a metadata
# section (type 0x80000001: version and name) that the simulated firmware
# names its active package by.
#
# Arguments: the package file to write, the file of the tables the package
# defines, and optionally the package version a.b.c.d and its name. The
# tables file holds per block, in order: XLT1 (1024 bytes), XLT2 (768 u16),
# the profile TCAM (13 bytes an entry), the redirection table (one byte an
# entry) and the extraction sequences (4 bytes a word), each table as a
# block of that size would hold it.
import struct
import sys

BUF_SIZE = 4096
# Per block: section base, TCAM entries, profile IDs (redirection entries and
# sequences), words per sequence.
BLOCKS = [(10, 512, 256, 48), (20, 512, 128, 32), (30, 512, 128, 24), (40, 512, 128, 24), (80, 64, 32, 24)]
LABEL_SECTION = 0x80000018
META_SECTION = 0x80000001
BOOST_TCAM = 56
TUNNELS = [(0x10, 'TNL_VXLAN_PF0'), (0x11, 'TNL_VXLAN_PF1'), (0x20, 'TNL_GENEVE_PF0')]


def block_tables(blk):
    """The tables of one block as the package defines them: entries of a few
    packet types, VSIs, TCAM entries and profiles, zero elsewhere."""
    base, tcam_entries, profiles, words = BLOCKS[blk]
    xlt1 = bytes((p * 7 + blk) % 31 if p < 300 else 0 for p in range(1024))
    xlt2 = [0] * 768
    for vsi in range(1, 24, 3):
        xlt2[vsi] = (vsi % 5 + 1 + blk) | ((vsi & 1) << 13)
    tcam = []
    for i in range(6):
        key = bytes([0, 0, (i + blk) & 0xFF, i + 1, 0])
        inverse = bytes(b ^ 0xFF for b in key)
        tcam.append(struct.pack('<H', i) + key + inverse + bytes([(i * 3 + blk) % profiles]))
    redir = bytes((i + blk) & 0xFF for i in range(16))
    es = b''
    for prof in range(3):
        for w in range(words):
            es += struct.pack('<BHB', (prof + w + blk) % 64 if w < 6 else 0xFF, 2 * w if w < 6 else 0x1FF, 0)
    return {
        'xlt1': (base + 2, struct.pack('<HH', 1024, 0) + xlt1, xlt1, 1024),
        'xlt2': (base + 3, struct.pack('<HH', 768, 0) + struct.pack('<768H', *xlt2),
                 struct.pack('<768H', *xlt2), 768 * 2),
        'tcam': (base + 4, struct.pack('<H', len(tcam)) + b''.join(tcam), b''.join(tcam), tcam_entries * 13),
        'redir': (base + 5, struct.pack('<HH', len(redir), 0) + redir, redir, profiles),
        'es': (base + 6, struct.pack('<HH', 3, 0) + es, es, profiles * words * 4),
    }


def boost_tcam():
    data = struct.pack('<HH', len(TUNNELS), 0)
    for address, _ in TUNNELS:
        key = b'\xff' * 40  # every bit a don't care until a port goes in
        data += struct.pack('<HH', address, 0) + key + bytes((address + i) & 0xFF for i in range(44))
    return data


def labels():
    data = struct.pack('<H', len(TUNNELS))
    for address, name in TUNNELS:
        data += struct.pack('<H', address) + name.encode().ljust(64, b'\0')
    return data


def buffer(sections):
    """One buffer: section count, data end, the section table, then the
    data of each section on a 4-byte boundary."""
    table = b''
    data = b''
    at = 4 + 8 * len(sections)
    for kind, payload in sections:
        pad = (-at) % 4
        data += b'\0' * pad
        at += pad
        table += struct.pack('<IHH', kind, at, len(payload))
        data += payload
        at += len(payload)
    assert at <= BUF_SIZE, 'sections overflow a buffer'
    return (struct.pack('<HH', len(sections), at) + table + data).ljust(BUF_SIZE, b'\0')


def pack(groups):
    """Groups of sections in order, as many to a buffer as fit; a group
    stays in one buffer (so that a label section never starts one)."""
    buffers, current = [], []
    for group in groups:
        trial = current + group
        if current and 4 + 8 * len(trial) + sum(len(p) + 3 for _, p in trial) > BUF_SIZE:
            buffers.append(buffer(current))
            trial = list(group)
        current = trial
    buffers.append(buffer(current))
    return buffers


def segment(kind, version, name, body):
    header = struct.pack('<I4sI32s', kind, version, 44 + len(body), name.encode().ljust(32, b'\0'))
    return header + body


def main():
    out, tables_out = sys.argv[1], sys.argv[2]
    version = bytes(int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else '1.3.20.0').split('.'))
    name = sys.argv[4] if len(sys.argv) > 4 else 'test DDP package'
    sections, expected = [], b''
    for blk in range(len(BLOCKS)):
        tables = block_tables(blk)
        for kind in ('xlt1', 'xlt2', 'tcam', 'redir', 'es'):
            sid, payload, entries, size = tables[kind]
            sections.append([(sid, payload)])
            expected += entries.ljust(size, b'\0')
    meta_section = version + name.encode().ljust(32, b'\0')
    sections.append([(BOOST_TCAM, boost_tcam()), (LABEL_SECTION, labels()), (META_SECTION, meta_section)])
    buffers = pack(sections)
    ozuk_body = struct.pack('<I', 1) + b'\x01\x02\x03\x04\x05\x06\x07\x08'  # one device entry
    ozuk_body += struct.pack('<II', 1, 0x01020304)  # one NVM entry
    ozuk_body += struct.pack('<I', len(buffers)) + b''.join(buffers)
    meta = segment(0x1, b'\x01\x00\x00\x00', 'metadata', version + struct.pack('<I', 0) + name.encode().ljust(32, b'\0'))
    ozuk = segment(0x10, b'\x01\x00\x00\x00', 'ozuk segment', ozuk_body)
    header_size = 8 + 4 * 2
    image = struct.pack('<4sIII', b'\x01\x00\x00\x00', 2, header_size, header_size + len(meta)) + meta + ozuk
    with open(out, 'wb') as f:
        f.write(image)
    with open(tables_out, 'wb') as f:
        f.write(expected)
    print(len(buffers))


main()
