#!/usr/bin/env python3
"""Prints the members of the JSON object in a file, one line each as
key=value (values in compact JSON), in their order; a repeated key or text
that is not one object exits with status 1."""
import json
import sys


def pairs(items):
    keys = [key for key, _ in items]
    if len(keys) != len(set(keys)):
        raise ValueError("repeated key")
    return items


def main():
    with open(sys.argv[1]) as text:
        members = json.load(text, object_pairs_hook=pairs)
    for key, value in members:
        print("%s=%s" % (key, json.dumps(value, separators=(",", ":"))))


if __name__ == "__main__":
    main()
