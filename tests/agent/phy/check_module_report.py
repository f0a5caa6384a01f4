#!/usr/bin/env python3
"""Checks a module report against the expected members: the report must be
one JSON object without repeated keys whose members, in order, equal the
[key, value] pairs of the expected file. Prints "OK" or what differs."""
import json
import sys


def refuse_duplicates(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("repeated key")
    return pairs


def main():
    with open(sys.argv[1], encoding="ascii") as report:
        members = json.load(report, object_pairs_hook=refuse_duplicates)
    with open(sys.argv[2]) as wanted:
        expected = [tuple(pair) for pair in json.load(wanted)]
    got = [(key, value) for key, value in members]
    if got == expected:
        print("OK")
        return
    for index in range(max(len(got), len(expected))):
        have = got[index] if index < len(got) else None
        want = expected[index] if index < len(expected) else None
        if have != want:
            print("member %d: got %r, expected %r" % (index, have, want))
            return


if __name__ == "__main__":
    main()
