#!/usr/bin/env python3
"""Decodes raw PCIe words of the 100-gigabit function into what the agent
reports, one member a line as key=value (values in compact JSON), for
comparison with the agent's answers.

  status ROOTCAP ROOTCTL LC4C LC988 LC940 LC70 LC41C LCA68 LC658 LC620 LC624 AER110 AER104
      the link report: the root port's link capabilities and link
      control/status dwords, the function's LCB registers, its AER status
  log N:WORD ...
      the LTSSM log: record N's word (hexadecimal), in reading order; the
      state names come from the dictionary in the agent's sources
"""
import json
import os
import re
import sys

ROOT_SPEEDS = {1: [2.5], 2: [2.5, 5], 3: [2.5, 5, 8], 4: [2.5, 5, 8, 16]}
ROOT_WIDTHS = {w: [x for x in (1, 2, 4, 8, 12, 16, 32) if x <= w] for w in (1, 2, 4, 8, 12, 16, 32)}
OWN_WIDTHS = {1: [1], 4: [1, 4], 8: [1, 4, 8], 16: [1, 4, 8, 16]}
ASPM = {1: ["L0S"], 2: ["L1"], 3: ["L0S-AND-L1"], 0: []}
CURRENT_ASPM = ["DISABLED", "L0S", "L1", "L0S-AND-L1"]
SPEED = {1: 2.5, 2: 5, 3: 8, 4: 16}
L0S = ["0ns to 64ns", "64ns to 128ns", "128ns to 256ns", "256ns to 512ns", "512ns to 1us", "1us to 2us",
       "2us to 4us", "> 4us"]
L1 = ["0us to 1us", "1us to 2us", "2us to 4us", "4us to 8us", "8us to 16us", "16us to 32us", "32us to 64us",
      "> 64us"]
CORRECTABLE = [(0, "RECEIVER-ERROR"), (6, "BAD-TLP"), (7, "BAD-DLLP"), (8, "REPLAY-NUM-ROLLOVER"),
               (12, "REPLAY-TIMER-TIMEOUT"), (13, "ADVISORY-NON-FATAL-ERROR")]
UNCORRECTABLE = [(4, "DATA-LINK-PROTOCOL-ERROR"), (5, "SURPRISE-DOWN-ERROR"), (12, "POISONED-TLP-RECEIVED"),
                 (13, "FLOW-CONTROL-PROTOCOL-ERROR"), (14, "COMPLETION-TIMEOUT"), (15, "COMPLETER-ABORT"),
                 (16, "UNEXPECTED-COMPLETION"), (17, "RECEIVER-OVERFLOW"), (18, "MALFORMED-TLP"),
                 (19, "ECRC-ERROR"), (20, "UNSUPPORTED-REQUEST-ERROR")]
SPEED_CHANGES = {"POL_COMP_G2_ENTRY", "POL_COMP_G2_IDLE_WAIT", "REC_COMPLETE", "REC_WAIT_FOR_GEN_TRANS",
                 "LB_SPEED_CHANGE"}
GENERATIONS = {"G1": 2.5, "G2": 5.0, "G3": 8.0, "G4": 16.0}


def number(value):
    """A float as the agent's JSON writes it: integral values without a point."""
    return int(value) if value == int(value) else value


def text_of(value):
    return ("%.9g" % value)


def bits(word, low, count):
    return word >> low & ((1 << count) - 1)


def status(words):
    root_caps, root_ctl, caps, replay, ack, status2, gen4, link, receivers, crc, recovery, cor, unc = words
    speed = SPEED.get(bits(root_ctl, 16, 4), 0)
    scale = {16: 0.5, 8: 1, 5: 2, 2.5: 4}
    replay_value = bits(replay, 0, 6) * scale[speed] if speed in scale else -1
    gen3 = ([0] if status2 >> 17 & 1 else []) + [p for p, b in ((1, 18), (2, 19), (3, 20)) if status2 >> b & 1]
    members = [
        ("ROOT-DATA-LINK-LAYER", bool(root_caps >> 20 & 1)),
        ("ROOT-SUPPORTED-LINK-SPEEDS", [number(s) for s in ROOT_SPEEDS.get(bits(root_caps, 0, 4), [0])]),
        ("ROOT-SUPPORTED-LINK-WIDTHS", ROOT_WIDTHS.get(bits(root_caps, 4, 6), [0])),
        ("ROOT-SUPPORTED-ASPM-STATES", ASPM[bits(root_caps, 10, 2)] + ["NO-SUPPORT"]),
        ("SPEED", text_of(speed) + " GT/s"),
        ("LINK-WIDTH", bits(root_ctl, 20, 6)),
        ("CURRENT-ASPM-STATE", CURRENT_ASPM[bits(root_ctl, 0, 2)]),
        ("REPLAY-TIMER", text_of(replay_value) + " us"),
        ("ACK-TIMER", text_of(bits(ack, 11, 5)) + " cycles"),
        ("SUPPORTED-LINK-SPEEDS", [number(s) for s in ROOT_SPEEDS.get(bits(caps, 0, 4), [])]),
        ("SUPPORTED-LINK-WIDTHS", OWN_WIDTHS.get(bits(caps, 4, 6), [])),
        ("SUPPORTED-ASPM-STATES", ASPM[bits(caps, 10, 2)] + ["NO-SUPPORT"]),
        ("L0S-EXIT-LATENCY", L0S[bits(caps, 12, 3)]),
        ("L1-EXIT-LATENCY", L1[bits(caps, 15, 3)]),
        ("EQ-PHASES-GEN3", gen3),
        ("EQ-PHASES-GEN4", [b for b in range(4) if gen4 >> b & 1]),
        ("LINK-NUMBER", bits(link, 6, 8)),
        ("LANE-REVERSAL", bool(link >> 2 & 1)),
        ("RECEIVERS-DETECTED", [b for b in range(16) if receivers >> b & 1]),
        ("RETIMERS-DETECTED", 2 if status2 >> 23 & 1 else status2 >> 22 & 1),
        ("CRC-ERRORS", bits(crc, 0, 15)),
        ("RECOVERY-COUNTER", bits(recovery, 16, 15)),
        ("AER-CORRECTABLE-ERRORS", [name for bit, name in CORRECTABLE if cor >> bit & 1]),
        ("AER-UNCORRECTABLE-ERRORS", [name for bit, name in UNCORRECTABLE if unc >> bit & 1]),
    ]
    return members


def dictionary():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.join(here, "..", "..", "..", "agent", "phy", "pcie", "pcie_gen4_dictionary.cpp")
    with open(source) as text:
        return json.loads("".join(re.findall(r'R"\((.*?)\)"', text.read(), re.S)))


def duration(word, speed):
    ns = bits(word, 14, 17) * (512 if word >> 31 & 1 else 2) * (1 if speed == 16 else 0.5)
    if ns >= 1000000:
        return "%.3fms" % (ns / 1000000)
    if ns >= 1000:
        return "%.3fus" % (ns / 1000)
    return "%.3fns" % ns


def log(records):
    names = dictionary()
    speed = 0.0
    members = []
    for index, word in records:
        if word == 0xFFFFFFFF:
            continue
        main = names.get(str(bits(word, 4, 4)), {})
        sub = main.get(str(bits(word, 0, 4)), {})
        arc = sub.get(str(bits(word, 10, 4)), "FAILED") if sub else "FAILED"
        if sub.get("name") in SPEED_CHANGES:
            for suffix, value in GENERATIONS.items():
                if arc.endswith(suffix):
                    speed = value
        texts = [main.get("name", "FAILED"), sub.get("name", "FAILED"), arc, duration(word, speed),
                 text_of(speed) + " GT/S" if speed else "UNKNOWN "]
        members.append(("RECORD-%d" % index, texts))
    return members


def main():
    if sys.argv[1] == "status":
        members = status([int(word, 16) for word in sys.argv[2:15]])
    else:
        members = log([(int(n), int(w, 16)) for n, w in (item.split(":") for item in sys.argv[2:])])
    for key, value in members:
        print("%s=%s" % (key, json.dumps(value, separators=(",", ":"))))


if __name__ == "__main__":
    main()
