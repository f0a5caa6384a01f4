#!/usr/bin/env python3
"""A second reading of the register-script grammar, for comparison.

Writes a corpus of script files into a folder and, beside each, the answer
the grammar gives: accepted or refused, the failing line and the operations.
Each line is scanned with the C library's own sscanf (through ctypes), so the
field counting is the C library's; everything after the scan is written here
again from the rules, independently of the library.

usage: script_grammar_reference.py <folder> <seed> <cases> <fifo dwords>
       <eeprom words> <flash bytes>
Writes <folder>/case_NNN.txt and <folder>/expected.txt, one line a case:
  case_NNN <status hex> <line> [op,type,address,value,mask,line ...]
"""
import ctypes
import os
import random
import sys

LIBC = ctypes.CDLL("libc.so.6")
LIBC.sscanf.restype = ctypes.c_int

SYNTAX = 0xC86B8016
WHOLE = 0xFFFFFFFF
LONGEST = 255
COMMANDS = {b"read": 1, b"compare": 2, b"write": 3}
SPACES = [b"csr", b"phy", b"fifo", b"eeprom", b"flash", b"pci", b"msix"]
PERSISTENT = {4, 5, 6}


def scan(line):
    command, memory, label = (ctypes.create_string_buffer(9) for _ in range(3))
    address, value, mask = ctypes.c_uint(0), ctypes.c_uint(0), ctypes.c_uint(WHOLE)
    fields = LIBC.sscanf(ctypes.c_char_p(line), b"%8s %8s %x %x %8s %x", command, memory,
                         ctypes.byref(address), ctypes.byref(value), label, ctypes.byref(mask))
    return fields, command.value, memory.value, address.value, value.value, mask.value


def in_space(space, address, limits):
    if space == 1:
        return address <= 0x20000 - 4
    limit = limits.get(space)
    return limit is None or address < limit


def parse(data, limits):
    """(status, failing line, operations) for a file's bytes."""
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    ops = []
    for number, line in enumerate(lines, start=1):
        if len(line) > LONGEST:
            return SYNTAX, number, ops
        if line == b"" or line[:1] in (b"#", b" ", b"\r"):
            continue
        fields, command, memory, address, value, mask = scan(line)
        if fields in (0, 1):
            return SYNTAX, number, ops
        if fields == 2:
            if command != b"delay" or not memory.isdigit() or int(memory) > WHOLE:
                return SYNTAX, number, ops
            ops.append((4, 1, 0, int(memory), WHOLE, number))
            continue
        if fields not in (4, 6):
            return SYNTAX, number, ops
        if command not in COMMANDS or memory not in SPACES:
            return SYNTAX, number, ops
        operation, space = COMMANDS[command], SPACES.index(memory) + 1
        if fields == 4:
            mask = WHOLE
        if space != 7:
            if not in_space(space, address, limits):
                return SYNTAX, number, ops
            if operation == 3 and space in PERSISTENT:
                return SYNTAX, number, ops
        ops.append((operation, space, address, value, mask, number))
    return 0, 0, ops


WORDS = [b"read", b"compare", b"write", b"delay", b"Write", b"READ", b"poke", b"comparexy",
         b"csr", b"phy", b"fifo", b"eeprom", b"flash", b"pci", b"msix", b"CSR", b"mem", b"registers",
         b"mask", b"m", b"0x10", b"0x100", b"10", b"500", b"0xffffffff", b"0x80000000", b"zz", b"0x1ffff",
         b"0x20000", b"0x3ff", b"0x400", b"1", b"0x3f"]
NUMBERS = [b"0", b"0x4", b"0x100", b"0x10002", b"0xFF", b"0x00FF", b"0x80000000", b"12", b"0x1fffc",
           b"0x20000", b"0x3ff", b"0x400", b"0x7", b"g1"]


def random_line(rng):
    kind = rng.random()
    if kind < 0.08:
        return b"# " + bytes(rng.choice(WORDS))
    if kind < 0.12:
        return b""
    if kind < 0.15:
        return b"\t"
    if kind < 0.18:
        return b" " + rng.choice(WORDS)
    if kind < 0.21:
        return b"#" + b"x" * rng.choice([254, 255, 300]) + b" write csr 0x0 0x1"
    if kind < 0.24:
        return b"read csr 0x100 0 " + b"y" * rng.choice([230, 240, 260])
    if kind < 0.30:
        return b"delay" + rng.choice([b"", b" 500", b" 500 600", b" x5", b"\t7"])
    if kind < 0.55:
        words = [rng.choice([b"read", b"compare", b"compare", b"write"]),
                 rng.choice([b"csr", b"phy", b"fifo", b"eeprom", b"pci", b"msix"]),
                 rng.choice([b"0x4", b"0x10", b"0x3f", b"8"]), rng.choice(NUMBERS[:9])]
        if rng.random() < 0.5:
            words += [rng.choice([b"mask", b"m", b"anyword"]), rng.choice([b"0xFF", b"0x80000000", b"0x1"])]
        return b" ".join(words)
    count = rng.randint(0, 6)
    parts = []
    for i in range(count):
        if i in (2, 3, 5) and rng.random() < 0.8:
            parts.append(rng.choice(NUMBERS))
        elif i == 0 and rng.random() < 0.7:
            parts.append(rng.choice([b"read", b"compare", b"write"]))
        elif i == 1 and rng.random() < 0.7:
            parts.append(rng.choice(SPACES))
        else:
            parts.append(rng.choice(WORDS))
    separator = rng.choice([b" ", b" ", b"\t", b"  "])
    line = separator.join(parts)
    if rng.random() < 0.1:
        line = b"\t" + line
    if rng.random() < 0.05:
        line += b"\r"
    return line


def main():
    folder, seed, cases = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    limits = {3: int(sys.argv[4]), 4: int(sys.argv[5]), 5: int(sys.argv[6]), 6: 0x400}
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "expected.txt"), "w") as expected:
        for case in range(cases):
            if case == 0:
                data = b""
            else:
                data = b"\n".join(random_line(rng) for _ in range(rng.randint(1, 7)))
                if rng.random() < 0.8:
                    data += b"\n"
            name = "case_%03d" % case
            with open(os.path.join(folder, name + ".txt"), "wb") as f:
                f.write(data)
            status, line, ops = parse(data, limits)
            text = " ".join("%d,%d,0x%x,0x%x,0x%x,%d" % op for op in ops)
            expected.write(("%s %x %d %s" % (name, status, line, text)).rstrip() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
