#!/usr/bin/env python3
"""Independent reading of the joined PCIe Gen4 LTSSM dictionary.

Usage: ltssm_dictionary_check.py INPUT OUTPUT. INPUT holds the joined text.
OUTPUT gets one line: length, blanks, main states, sub-states, arc names
and the main-state names in key order, separated by blanks.
"""
import json
import sys

text = open(sys.argv[1]).read().rstrip("\n")
tree = json.loads(text)
subs = [s for m in tree.values() for k, s in m.items() if k != "name"]
arcs = sum(len([k for k in s if k != "name"]) for s in subs)
blanks = sum(text.count(c) for c in " \t\n")
with open(sys.argv[2], "w") as out:
    out.write(" ".join([str(len(text)), str(blanks), str(len(tree)), str(len(subs)), str(arcs)] +
                       [tree[k]["name"] for k in tree]) + "\n")
