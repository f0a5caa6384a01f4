#!/usr/bin/env python3
"""Decodes the 100-gigabit firmware's link-status data (the 32 bytes given
as hexadecimal words on the command line) into the first 21 members of the
link report, one line each as key=value in compact JSON, for comparison
with what the agent answers."""
import json
import sys

FLAGS = [
    ("MAC-LINK-UP", 2, 0), ("LINK-UP", 2, 0), ("LINK-FAULT", 2, 1), ("TX-LOCAL-FAULT", 2, 2),
    ("RX-LOCAL-FAULT", 2, 3), ("REMOTE-FAULT", 2, 4), ("EXTERNAL-PORT-LINK-UP", 2, 5),
    ("MEDIA-AVAILABLE", 2, 6), ("SIGNAL-DETECT", 2, 7), ("AN-COMPLETED", 3, 0), ("LP-AN-ABILITY", 3, 1),
    ("PARALLEL-DETECTION-FAULT", 3, 2), ("FEC-ENABLED", 3, 3), ("LOW-POWER", 3, 4), ("TX-LINK-PAUSE", 3, 5),
    ("RX-LINK-PAUSE", 3, 6), ("PHY-TEMPERATURE-ALARM", 4, 0), ("EXCESSIVE-LINK-ERRORS", 4, 1),
]
SPEEDS = ["10M", "100M", "1000M", "2.5G", "5G", "10G", "20G", "25G", "40G", "50G", "100G", "200G"]
# Only the PHY types the simulated ports use; any other bit is reported as such.
TYPES_LOW = {51: "100GBASE-CR4", 52: "100GBASE-SR4", 22: "25GBASE-CR1"}


def lowest(value):
    return (value & -value).bit_length() - 1


def main():
    data = bytes(int(word, 16) for word in sys.argv[1:33])
    members = [(key, bool(data[byte] >> bit & 1)) for key, byte, bit in FLAGS]
    fec = "NO"
    if data[8] & 1:
        fec = "BASE-R"
    elif data[8] & 2:
        fec = "RS-528"
    elif data[8] & 4:
        fec = "RS-544"
    elif data[3] & 8:
        fec = "BASE-R"
    members.append(("FEC-MODE", fec))
    speeds = int.from_bytes(data[10:12], "little")
    members.append(("LINK-SPEED", SPEEDS[lowest(speeds)] if speeds and lowest(speeds) < 12 else "UNKNOWN"))
    low = int.from_bytes(data[16:24], "little")
    members.append(("LINK-MODE", TYPES_LOW.get(lowest(low), "bit %d" % lowest(low)) if low else "UNKNOWN"))
    for key, value in members:
        print("%s=%s" % (key, json.dumps(value, separators=(",", ":"))))


if __name__ == "__main__":
    main()
