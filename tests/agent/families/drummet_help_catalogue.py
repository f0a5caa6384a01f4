#!/usr/bin/env python3
"""The Drummet family's help catalogue written out on its own, and a check
of the agent's answers against it.

Usage: drummet_help_catalogue.py ANSWERS
ANSWERS holds one JSON array of [key, answer] pairs, the answer being the
object the agent returned for the key. Member order is checked with
object_pairs_hook. Prints "ok <count>" or one line per difference; exits 1
on a difference.
"""
import json
import sys

SIDES = ["LINE", "HOST"]
PHY = "RAVESK73"
ANY_PHY = " Use command LISTPHY to get valid PHYs."
LANES = [0]
BOOLEANS = ["TRUE", "FALSE"]
CAPTURE_MODES = ["WRAP-AROUND", "LOG-UNTIL-FULL"]
DFX_MODES = ["DISABLED", "HALT-AT-LANE-INIT", "INTERNAL-TX-TO-RX-LOOPBACK", "COMPLIANCE"]
PATTERNS = ["SQUARE8", "HIGHFREQ", "PRBS9", "PRBS31"]
CAPABILITIES = ["1G-KX", "10G-KR", "1G-KX-EEE", "10G-KR-EEE"]
TXFFE_MODES = ["SFI-10G-DA", "10G-OPTICAL-OBSERVED", "SFI-10G-SR", "SFI-10G-LR", "10G-KR-PRESET",
               "10G-KR-OBSERVED", "1G-KX-STORED", "1G-SX-STORED", "1G-LX-STORED", "1G-OBSERVED"]
BARE, LANE, LANE_AND, ONE = " PHY:x SIDE:y", " PHY:x SIDE:y a", " PHY:x SIDE:y a b", " PHY:x SIDE:y z"

# (key, description, usage suffix, PHY, further inputs in order)
CATALOGUE = [
    ("FW EXECUTION-TRACKER-CAPTURE", "Captures the execution tracker.", ONE, PHY, [("z", BOOLEANS)]),
    ("FW EXECUTION-TRACKER-CAPTURE-MODE", "Sets capture mode of the execution tracker.", ONE, PHY,
     [("z", CAPTURE_MODES)]),
    ("FW EXECUTION-TRACKER-CLEAR", "Clears the execution tracker.", BARE, PHY, []),
    ("FW EXECUTION-TRACKER-ENABLE", "Enables/disables the execution tracker.", ONE, PHY, [("z", BOOLEANS)]),
    ("FW EXECUTION-TRACKER-GET-STATUS", "Gets status of the execution tracker.", BARE, PHY, []),
    ("FW GET-ALEF-DATA", "Gets ALEF Data", BARE, PHY, []),
    ("TX GET-STATUS", "Gets all TX status.", LANE, PHY, [("a", LANES)]),
    ("TX INVERT-POLARITY", "Inverts TX polarity", LANE_AND, PHY, [("a", LANES), ("b", BOOLEANS)]),
    ("TX SET-DFX-MODE", "Sets DFX mode", LANE_AND, PHY, [("a", LANES), ("b", DFX_MODES)]),
    ("TX SET-PATTERN", "Sets pattern", LANE_AND, PHY, [("a", LANES), ("b", PATTERNS)]),
    ("TX SET-TXFFE-FORCE", "Sets FORCED TXFFE coefficients. Sum of coefficients <= 63",
     " PHY:x SIDE:y L:a CM1:b C0:c C1:d T:e BLC:f BLS:g", PHY,
     [("a", LANES), ("b", "-63 to 0"), ("c", "0 to 63"), ("d", "-63 to 0"), ("e", TXFFE_MODES),
      ("f", "0 to 100"), ("g", BOOLEANS)]),
    ("RX GET-EHM", "Gets EHM.", LANE, PHY, [("a", LANES)]),
    ("RX GET-EYE-SCORE", "Gets Eye score.", LANE, "LDRV", [("a", LANES)]),
    ("RX GET-STATUS", "Gets all RX status.", LANE, PHY, [("a", LANES)]),
    ("RX GET-TRAINING-COEFF-LOGS", "Gets log of training coefficients.", BARE, PHY, []),
    ("RX INVERT-POLARITY", "Inverts RX polarity", LANE_AND, PHY, [("a", LANES), ("b", BOOLEANS)]),
    ("SUMMARY GET-STATUS", "Gets SUMMARY of the device", BARE, ANY_PHY, []),
    ("LANE GET-STATUS", "Gets status of each LANE.", BARE, ANY_PHY, []),
    ("MODULE-INFO GET-ALL", "Gets all information about connected MODULE.", BARE, ANY_PHY, []),
    ("LINK FEC-CAPABILITY-ENABLED", "Enables/disables FEC capability", ONE, PHY, [("z", BOOLEANS)]),
    ("LINK FEC-REQUEST-ENABLED", "Enables/disables FEC request", ONE, PHY, [("z", BOOLEANS)]),
    ("LINK FORCE-LINK-UP", "Enables/disables force link up", ONE, PHY, [("z", BOOLEANS)]),
    ("LINK GET-BANDWIDTH", "Gets link bandwidth", BARE, PHY, []),
    ("LINK GET-STATS", "Gets link statistics and counters values.", BARE, PHY, []),
    ("LINK GET-STATUS", "Get all status information about LINK.", BARE, PHY, []),
    ("LINK GET-TTL", "Gets Time to Link (TTL)", BARE, PHY, []),
    ("LINK RESET-CAPABILITY", "Removes the selected link capability from the advertised list.", ONE, PHY,
     [("z", CAPABILITIES)]),
    ("LINK RESTART-AUTO-NEG", "Restarts AN or resets link.", BARE, PHY, []),
    ("LINK SET-CAPABILITY", "Advertizes the selected capability.", ONE, PHY, [("z", CAPABILITIES)]),
]


def pairs(items):
    return list(items)


def expected(entry):
    key, description, suffix, phy, more = entry
    return [("Description", description), ("Usage", key + suffix),
            ("VALID-INPUTS", [("x", phy), ("y", SIDES)] + list(more))]


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        answers = json.load(handle, object_pairs_hook=pairs)
    problems = []
    keys = [entry[0] for entry in CATALOGUE]
    if len(CATALOGUE) != 29 or len(set(keys)) != 29:
        problems.append("catalogue of %d entries, %d keys" % (len(CATALOGUE), len(set(keys))))
    got = [key for key, _ in answers]
    if got != keys:
        problems.append("keys or their order differ: %s" % got)
    answered = dict(answers)
    for entry in CATALOGUE:
        want = expected(entry)
        have = answered.get(entry[0])
        if have != want:
            problems.append("%s: %r != %r" % (entry[0], have, want))
    for line in problems:
        print(line)
    if not problems:
        print("ok %d" % len(answers))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
