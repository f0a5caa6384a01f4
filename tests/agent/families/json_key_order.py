#!/usr/bin/env python3
"""Prints the member names of a JSON object file in their order, nested
objects as name{...}, parsed with object_pairs_hook so that order and
repeated names stay as written. Usage: json_key_order.py FILE"""
import json
import sys


def names(pairs):
    parts = []
    for name, value in pairs:
        parts.append(name + ("{" + names(value) + "}" if isinstance(value, list) and value
                             and isinstance(value[0], tuple) else ""))
    return ",".join(parts)


with open(sys.argv[1], encoding="utf-8") as handle:
    print(names(json.load(handle, object_pairs_hook=list)))
