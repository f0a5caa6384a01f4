#!/usr/bin/env python3
"""The 100-gigabit family's help catalogue, written down here from the
family's command descriptions, checked against the adapter's answers.

  oskaland_help.py keys       prints the keys, one a line, in catalogue order
  oskaland_help.py check DIR  reads DIR/<n>.json (the answer for key n, from 1;
                              "none" for an answer without text) and prints
                              OK or the first difference"""
import json
import os
import sys

BOOL = ["TRUE", "FALSE"]
ACCESS = ("x", "JTAG or HOST")
CAPS = ("RAW PWR AGP VPD SLOT-ID MSI COMP-SWAP PCI-X TRANSPORT VENDOR DEBUG COMP-CTRL HOT-PLUG BRIDGE AGP SEC PCIE "
        "MSI-X SATA-CONFIG ADV ALLOC NPEM AER VIRT DSN BUDGET ROOT-DEC ROOT-CTRL ROOT-EVENT MULTI-VIRT MFVC-VIRT RCRB "
        "VENDOR-E ACCESS ACS ARI ATS SR-IOV MR-IOV MC PRI AMD BAR DPA TPH LTR PCIE2 PMUX PASID LNR DPC L1-PM PTM "
        "M-PCIE FRS READY D-VENDOR VF-BAR DLINK GEN4 GEN4-MARGIN HID").split()
BLOCK_READ = [("a", "Block number"), ("b", "Address"), ("c", "End Address - Optional")]
BLOCK_WRITE = [("a", "Block number"), ("b", "Address"), ("c", "Value")]

CATALOGUE = [
    ("PCIE-LINK GET-STATUS", "Gets status of the PCIe link.", " A:x", [ACCESS]),
    ("PCIE-LINK SET-LINK-SPEED", "Sets PCIe link speed", " A:x SPD:y", [ACCESS, ("y", [2.5, 5, 8, 16])]),
    ("PCIE-LINK DISABLE-LB-ERROR-COUNT", "Disables leaky bucket error count", " A:x E:y", [ACCESS, ("y", BOOL)]),
    ("PCIE-LINK RETRAIN", "Command to retrain PCIe link", " A:x ", [ACCESS]),
    # Five widths, 2 among them: the help lists what the link can be, even where
    # the width command refuses one.
    ("PCIE-LINK SET-LINK-WIDTH", "Sets PCIe link width", " A:x W:y", [ACCESS, ("y", [1, 2, 4, 8, 16])]),
    ("PCIE-LINK SET-ASPM-STATE", "Sets ASPM state", " A:x S:y", [ACCESS, ("y", ["DISABLED", "L1"])]),
    ("PCIE-LINK CLEAR-AER-ERRORS", "Clears AER errors list.", " A:x", [ACCESS]),
    ("PCIE-LINK CLEAR-PHY-ERRORS", "Clears PHY errors list", " A:x", [ACCESS]),
    # The transmit status takes only the access and lane words (a GEN word makes
    # it fail), so its usage names no generation, which would send the operator
    # into that failure.
    ("PCIE-TX GET-STATUS", "Gets status of the PCIe TX.", " A:x L:z",
     [ACCESS, ("z", "Range of 0 to (LINK WIDTH - 1)")]),
    ("PCIE-LINK ENABLE-LEAKY-BUCKET",
     "Manages Leaky Bucket trigger threshold and throttling. Takes comma seperated list of inputs to enable, "
     "disables all others.", " A:x MODE:y SET:[z]",
     [ACCESS, ("y", ["THROTTLE", "TRIGGER"]), ("z", ["NONE", "GEN2", "GEN3", "GEN4"])]),
    ("LTSSM-LOGGER GET-STATUS", "Gets status of the LTSSM-LOGGER.", " A:x", [ACCESS]),
    ("LTSSM-LOGGER GET-LOG", "Gets the LTSSM-LOG.", " A:x INC:y", [ACCESS, ("y", ["AUTO", "MAN"])]),
    # The trigger command sets one trigger at a time with MANUAL:, T:, MAIN:, SUB:
    # and ARC:; its usage names those words rather than FORCE: and START-/STOP-
    # pairs that the command does not take.
    ("LTSSM-LOGGER SET-TRIGGER", "Sets LTSSM-LOGGER trigger settings.", " A:x MANUAL:y T:z MAIN:a SUB:b ARC:c",
     [ACCESS, ("y", BOOL), ("z", ["START", "STOP"]), ("a", "TRIGGER: (MAIN-STATE), required when MANUAL is FALSE"),
      ("b", "TRIGGER: (SUB-STATE) - Optional"), ("c", "TRIGGER: (EXIT-ARC) - Optional, with SUB")]),
    ("REG RETHW", "Reads Ethernet Wrapper using direct addressing", " A:a E:b",
     [("a", "Address"), ("b", "End Address - Optional")]),
    ("REG RETHW-SERDES", "Reads Ethernet wrapper register with Serdes Block specified", " B:a A:b E:c", BLOCK_READ),
    ("REG RPCIEW-PCS", "Reads PCIe wrapper register with PCS Block specified", " B:a A:b E:c", BLOCK_READ),
    ("REG RPCIEW-SERDES", "Reads PCIe wrapper register with Serdes Block specified", " B:a A:b E:c", BLOCK_READ),
    ("REG RDNLPSTORE", "Reads DNL P-Stores in either the Global or current Port context", " C:a A:b E:c",
     [("a", "(Context) GLOBAL/PORT"), ("b", "(Address) 0x0:0x6F"), ("c", "(End Address - Optional) 0x0:0x6F")]),
    ("REG WETHW", "Writes Ethernet Wrapper using direct addressing", " A:a V:b", [("a", "Address"), ("b", "Value")]),
    ("REG WETHW-SERDES", "Writes Ethernet wrapper register with Serdes Block specified", " B:a A:b V:c", BLOCK_WRITE),
    ("REG WPCIEW-PCS", "Writes PCIe wrapper register with PCS Block specified", " B:a A:b V:c", BLOCK_WRITE),
    ("REG WPCIEW-SERDES", "Writes PCIe wrapper register with Serdes Block specified", " B:a A:b V:c", BLOCK_WRITE),
    ("LINK SET-PACKET-CONFIG", "Sets transmission packet configuration options   ", " *INSERT ANY OPTIONAL PARAMETERS*",
     [("SIDE", ["LINE", "HOST"]), ("EN-RND-DATA", BOOL), ("EN-RND-SIZE", BOOL), ("RESET", BOOL), ("I", BOOL),
      ("MIN-RND-SIZE", "Random Packet Min (48 - 9720)"), ("MAX-RND-SIZE", "Random Packet Max (48 - 9720)"),
      ("SIZE", "Packet Size (48 - 9720)"), ("F", ["MARCHING", "RANDOM", "ALL-5A", "ALL-00", "ALL-FF", "ALL-AA"]),
      ("A", "Address in Hex"), ("M", ["DEFAULT"])]),
    ("LINK SET-PHY-CONFIG", "Sets Phy link configuration options", " SIDE:x PHY:y EN:a LESM:b AFEC:c AUTO:d MODE:e FEC:f",
     [("x", ["LINE", "HOST"]), ("y", ["OKL"]), ("a", BOOL), ("b", BOOL), ("c", BOOL), ("d", BOOL),
      ("e", "Comma delimited list of link modes"), ("f", "Comma delimited list of FEC modes")]),
    ("REG RI2C", None, None, None),
    ("REG WI2C", None, None, None),
    ("REG RPCIE", "Read config space via parent. Capabilities from PCIe specification table 9.3.6/7", " C:a O:b E:c S:d",
     [("a", CAPS), ("b", "Starting read offset in DWORDS from header of block"),
      ("c", "(Optional) Ending read offset in DWORDS from header of block."), ("d", ["DOWN", "UP"])]),
    ("REG WPCIE", "Write config space via parent. Capabilities from PCIe specification table 9.3.6/7", " C:a O:b V:c S:d",
     [("a", CAPS), ("b", "Offset in DWORDS from header of block"), ("c", "Value to write into register."),
      ("d", ["DOWN", "UP"])]),
    ("LINK ENABLE-FW-MANAGEMENT",
     "Controls Link and Phy Management for All Links. All inputs are optional, default to true.", " LM:a PM:b ALL:c",
     [("a", BOOL), ("b", BOOL), ("c", BOOL)]),
]


def pairs(items):
    keys = [key for key, _ in items]
    if len(keys) != len(set(keys)):
        raise ValueError("repeated key")
    return items


def check(folder):
    assert len(CATALOGUE) == 29 and len(CAPS) == 62
    for number, (key, description, usage, inputs) in enumerate(CATALOGUE, 1):
        with open(os.path.join(folder, "%d.json" % number)) as answer:
            text = answer.read()
        if description is None:
            if text != "none":
                print("%s: expected no text, got %r" % (key, text))
                return
            continue
        got = json.loads(text, object_pairs_hook=pairs)
        want = [("DESCRIPTION", description), ("USAGE", key + usage), ("VALID-INPUTS", [tuple(i) for i in inputs])]
        got = [(k, [tuple(i) for i in v] if k == "VALID-INPUTS" else v) for k, v in got]
        if got != want:
            print("%s: got %r, expected %r" % (key, got, want))
            return
        # Numbers stay numbers: no input array holds texts where numbers are expected.
        for name, value in inputs:
            if isinstance(value, list) and value and not isinstance(value[0], str):
                if "\"%s\"" % value[0] in text:
                    print("%s: %s given as texts" % (key, name))
                    return
    print("OK")


def main():
    if sys.argv[1] == "keys":
        for entry in CATALOGUE:
            print(entry[0])
    else:
        check(sys.argv[2])


if __name__ == "__main__":
    main()
