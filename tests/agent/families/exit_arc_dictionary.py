#!/usr/bin/env python3
"""Independent reading of the joined LTSSM exit-arc dictionary.

Usage: exit_arc_dictionary.py DP CFG URR LHD INVERSE. The first four files
hold the pieces. Prints one line: the joined length, the blank count, the
four piece lengths, whether each piece alone parses, the main states, the
sub-states and the arc names, then the main-state names in order. INVERSE
gets the dictionary read backwards, one "name number" line per arc name.
"""
import json
import sys

pieces = [open(path, encoding="utf-8").read() for path in sys.argv[1:5]]
text = "".join(pieces)
tree = json.loads(text, object_pairs_hook=lambda pairs: dict(pairs))


def parses(piece):
    try:
        json.loads(piece)
        return "1"
    except ValueError:
        return "0"


subs = [s for main in tree.values() for s in main.values()]
inverse = {}
for sub in subs:
    assert list(sub.keys()) == [str(k) for k in range(16)], list(sub.keys())
    for number, name in sub.items():
        inverse.setdefault(name, []).append(number)
blanks = sum(text.count(c) for c in " \t\r\n")
with open(sys.argv[5], "w", encoding="utf-8") as out:
    for name, numbers in inverse.items():
        out.write(name + " " + ",".join(numbers) + "\n")
print(" ".join([str(len(text)), str(blanks)] + [str(len(p)) for p in pieces] + [parses(p) for p in pieces] +
               [str(len(tree)), str(len(subs)), str(len(inverse))] + list(tree.keys())))
