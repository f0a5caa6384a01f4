#!/usr/bin/env python3
"""Checks the second PCIe-LTSSM family's help answers.

Usage: tirhaven_help_check.py ANSWERS
ANSWERS holds one JSON array of [key, answer] pairs. Every answer must parse
as JSON with the members "Description", "Usage" and "VALID-INPUTS" in that
order, the usage beginning with the key, "x" first (the PHY tag, or the
LISTPHY text for the two whole-device entries), then "y" = ["LINE"]; three
entries are compared whole. Prints "ok <count>" or one line per difference.
"""
import json
import sys

LISTPHY = " Use command LISTPHY to get valid PHYs."
WHOLE = {
    "PCIE-TX SET-TXFFE-FORCE": {
        "Description": "Sets forced PCIe TXFFE coefficients on selected lane.",
        "Usage": "PCIE-TX SET-TXFFE-FORCE PHY:x SIDE:y a CM1:b C0:c C1:d",
        "VALID-INPUTS": {"x": "TRVQ", "y": ["LINE"], "a": [0, 1, 2, 3], "b": "-63 to 0", "c": "0 to 63",
                         "d": "-63 to 0"},
    },
    "PCIE-DEVICE CONFIGURE-COUNTERS": {
        "Description": "Configures PCIe device counters.",
        "Usage": "PCIE-DEVICE CONFIGURE-COUNTERS PHY:x SIDE:y I:a E:b T:c LBC:d THRES:e W:f",
        "VALID-INPUTS": {"x": "TRVQ", "y": ["LINE"], "a": [0, 1, 2, 3], "b": ["TRUE", "FALSE"],
                         "c": ["CYCLES", "BAD-COMPLETIONS", "BAD-REQUEST-TLPS", "COMPLETION-TIMEOUT",
                               "POISONED-TLP", "ECRC-CHECK", "RETRY-BUFFER-TIMEOUT",
                               "RETRY-BUFFER-REPLAY-ROLL-OVER", "RECEIVE-ERROR"],
                         "d": ["TRUE", "FALSE"], "e": "Threshold range: 0-255", "f": [32, 64]},
    },
    "SUMMARY GET-STATUS": {
        "Description": "Gets SUMMARY of the device",
        "Usage": "SUMMARY GET-STATUS PHY:x SIDE:y",
        "VALID-INPUTS": {"x": LISTPHY, "y": ["LINE"]},
    },
}


def main():
    with open(sys.argv[1]) as handle:
        pairs = json.load(handle)
    problems = []
    for key, text in pairs:
        order = []
        answer = json.loads(text, object_pairs_hook=lambda items: (order.append([k for k, _ in items]), dict(items))[1])
        if order[-1] != ["Description", "Usage", "VALID-INPUTS"]:
            problems.append(f"{key}: members {order[-1]}")
        inputs = answer.get("VALID-INPUTS", {})
        if list(inputs)[:2] != ["x", "y"] or inputs.get("y") != ["LINE"]:
            problems.append(f"{key}: x and y {inputs}")
        phy = LISTPHY if key in ("SUMMARY GET-STATUS", "MODULE-INFO GET-ALL") else "TRVQ"
        if inputs.get("x") != phy:
            problems.append(f"{key}: x {inputs.get('x')!r}")
        if not answer.get("Usage", "").startswith(key + " PHY:x SIDE:y"):
            problems.append(f"{key}: usage {answer.get('Usage')!r}")
        if key in WHOLE and answer != WHOLE[key]:
            problems.append(f"{key}: {answer}")
    missing = set(WHOLE) - {key for key, _ in pairs}
    problems += [f"{key}: missing" for key in sorted(missing)]
    if problems:
        print("\n".join(problems))
        return 1
    print(f"ok {len(pairs)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
