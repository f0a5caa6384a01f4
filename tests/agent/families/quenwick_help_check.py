#!/usr/bin/env python3
"""Checks the copper family's help answers.

Usage: quenwick_help_check.py ANSWERS
ANSWERS holds one JSON array of [key, answer] pairs in catalogue order. Every
answer must parse as JSON; its members are "DESCRIPTION", "USAGE" and
"VALID-INPUTS" in that order (mixed-case keys for LINK GET-TTL, no inputs for
two entries); the usage is the key followed by its argument words, and the
inputs are keyed by the placeholders in usage order. A few entries are
compared whole. Prints "ok <count>" or one line per difference.
"""
import json
import sys

ORDER = [
    "LINK RESTART-AUTO-NEG", "LINK SET-CAPABILITY", "RX GET-STATUS", "RX GET-SNR", "TX SET-IEEE-TEST-MODE",
    "LINK GET-BANDWIDTH", "LINK GET-STATUS", "LINK SET-LIMITED-REACH-ENABLE", "LINK REPLACE-LINE-FAULTS",
    "LINK ENABLE-PAUSE-FRAME-MODE", "SYSTEM GET-STATUS", "SYSTEM SET-LOW-TEMP-WARNING",
    "SYSTEM SET-HIGH-TEMP-WARNING", "SYSTEM ENABLE-IEEE-1588", "LINK SET-JUMBO-PKT", "LINK SET-EEE",
    "LINK SET-MS-CONFIG", "LINK GET-TTL", "LINK RESET-SW", "PCIE-LINK GET-STATUS", "LINK CLEAR-EEE-STAT",
    "LINK TRIGGER-FAST-RETRAIN", "LINK SET-FR-CAPABILITY", "LINK SET-MDIX", "LINK GET-ADVANCED-STATUS",
    "LINK SET-SUB-LF-RF-STATUS", "LINK SET-PCS-LOOPBACK", "PCIE-LINK PERFORM-EQ", "PCIE-LINK RETRAIN",
    "PCIE-LINK SET-ASPM-STATE", "PCIE-LINK SET-LINK-SPEED", "PCIE-LINK SET-LINK-WIDTH", "PCIE-RX GET-STATUS",
    "PCIE-RX GET-VOM", "PCIE-TX GET-STATUS", "PCIE-LINK CLEAR-AER-ERRORS", "PCIE-LINK CLEAR-PHY-ERRORS",
    "PCIE-LINK DISABLE-LB-ERROR-COUNT", "TX SET-TXFFE-FORCE", "TX SET-PATTERN", "LINK SET-PCS-CONFIG",
    "TX GET-STATUS", "RX GET-VOM", "SUMMARY GET-STATUS", "LINK ENABLE-LINK-MANAGEMENT",
]
NO_INPUTS = {"SYSTEM ENABLE-IEEE-1588", "SUMMARY GET-STATUS"}
WHOLE = {
    "LINK SET-MS-CONFIG": {
        "DESCRIPTION": "Sets Master/Slave configuration",
        "USAGE": "LINK SET-MS-CONFIG PHY:x SIDE:y MS:m",
        "VALID-INPUTS": {"x": "YSKA", "y": ["LINE"], "m": ["MASTER", "SLAVE"]},
    },
    "SUMMARY GET-STATUS": {"DESCRIPTION": "Gets summary of adapter features.", "USAGE": "SUMMARY GET-STATUS"},
    "SYSTEM ENABLE-IEEE-1588": {"DESCRIPTION": "Sets 1588 mode", "USAGE": "SYSTEM ENABLE-IEEE-1588 PHY:x SIDE:y EN:z"},
    "LINK GET-TTL": {
        "Description": "Gets Time to Link (TTL)",
        "Usage": "LINK GET-TTL PHY:x SIDE:y",
        "VALID-INPUTS": {"x": ["YSKA", "ONDEL_BNQ"], "y": ["LINE"]},
    },
    "SYSTEM SET-HIGH-TEMP-WARNING": {
        "DESCRIPTION": "Sets upper temperature",
        "USAGE": "SYSTEM SET-HIGH-TEMP-WARNING PHY:x SIDE:y L:a M:b EN:c",
        "VALID-INPUTS": {"x": "YSKA", "y": ["LINE"], "a": "Upper temperature threshold in centigrade",
                         "b": "Upper temperature margin in centigrade, must be +ve", "c": ["TRUE", "FALSE"]},
    },
    "PCIE-LINK GET-STATUS": {
        "DESCRIPTION": "Gets status of the PCIe link.",
        "USAGE": "PCIE-LINK GET-STATUS A:x",
        "VALID-INPUTS": {"x": "JTAG or HOST"},
    },
    "TX SET-PATTERN": {
        "DESCRIPTION": "Sets Speed and Pattern on selected Lane.",
        "USAGE": "TX SET-PATTERN PHY:x SIDE:y L:a SPD:b PAT:c",
        "VALID-INPUTS": {"x": "ONDEL_BNQ", "y": "LINE", "a": [0], "b": ["1G-SFI", "1G-KX", "10G-SFI", "10G-KR"],
                         "c": ["PRBS9", "PRBS31", "SQUARE8"]},
    },
    "LINK SET-SUB-LF-RF-STATUS": {
        "DESCRIPTION": "Enable / Disable Sub LF RF Status",
        "USAGE": "LINK SET-SUB-LF-RF-STATUS PHY:x SIDE:y EN:m",
        "VALID-INPUTS": {"x": "YSKA", "y": ["LINE"], "EN": ["TRUE", "FALSE"]},
    },
}


def main():
    with open(sys.argv[1]) as handle:
        pairs = json.load(handle)
    problems = []
    if [key for key, _ in pairs] != ORDER:
        problems.append("keys or their order differ")
    for key, text in pairs:
        orders = []

        def hook(items):
            orders.append([k for k, _ in items])
            return dict(items)

        answer = json.loads(text, object_pairs_hook=hook)
        members = orders[-1]
        spelled = ["Description", "Usage"] if key == "LINK GET-TTL" else ["DESCRIPTION", "USAGE"]
        expected = spelled + ([] if key in NO_INPUTS else ["VALID-INPUTS"])
        if members != expected:
            problems.append(f"{key}: members {members}")
        usage = answer.get(spelled[1], "")
        if not usage.startswith(key) or "  " in usage:
            problems.append(f"{key}: usage {usage!r}")
        if "VALID-INPUTS" in answer:
            words = usage[len(key):].split()
            placeholders = [w.split(":")[1] for w in words]
            if key == "LINK SET-SUB-LF-RF-STATUS":
                placeholders[-1] = "EN"
            if orders[-2] != placeholders:
                problems.append(f"{key}: inputs {orders[-2]} for usage {words}")
        if key in WHOLE and answer != WHOLE[key]:
            problems.append(f"{key}: {answer}")
    print("\n".join(problems) if problems else f"ok {len(pairs)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
