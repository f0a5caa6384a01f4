#!/usr/bin/env python3
# HOSTINFO's texts from the agent under wine (written by agent_windows_tests)
# read with Python's json module: no key twice on a level, the sections in
# their order, and the BIOS mode one of its two words.
import json
import sys

ORDER = ["SYSTEM", "OS", "MOTHERBOARD", "BIOS", "PROCESSOR", "MEMORY"]


def pairs(items):
    keys = [k for k, _ in items]
    if len(keys) != len(set(keys)):
        sys.exit("a key appears twice: %r" % keys)
    return dict(items)


def load(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    return json.loads(text, object_pairs_hook=pairs)


def main(folder):
    for name, expected in (("hostinfo_whole.json", ORDER), ("hostinfo_again.json", ORDER),
                           ("hostinfo_bios.json", ["BIOS"])):
        value = load("%s/%s" % (folder, name))
        if list(value.keys()) != expected:
            sys.exit("%s: sections %r, expected %r" % (name, list(value.keys()), expected))
        mode = value["BIOS"].get("BIOS Mode")
        if mode not in ("Legacy", "UEFI"):
            sys.exit("%s: BIOS Mode %r" % (name, mode))
    print("HOSTINFO texts parse, sections in order")


if __name__ == "__main__":
    main(sys.argv[1])
