# An independent reading of a pluggable module's serial-ID image: the
# results the agent's decoder should give, in order, one "name<TAB>value"
# line each. Usage: module_eeprom.py <image file> <output file>. A 128-byte
# image is read with the SFP layout, a 256-byte one with the QSFP layout.
import sys

IDENTIFIERS = {
    0x01: "GBIC", 0x02: "MODULE/CONNECTOR SOLDERED TO MOTHERBOARD (using SFF-8472)", 0x03: "SFP/SFP+/SFP28",
    0x04: "30 PIN XBI", 0x05: "XENPAK", 0x06: "XFP", 0x07: "XFF", 0x08: "XFP-E", 0x09: "XPAK", 0x0A: "X2",
    0x0B: "DWDM-SFP/SFP+ (NOT USING SFF-8472)", 0x0C: "QSFP (INF-8438)",
    0x0D: "QSFP+ OR LATER (SFF-8436, SFF-8635, SFF-8665, SFF-8685 et al)", 0x0E: "CXP OR LATER",
    0x0F: "Shielded Mini Multilane HD 4X", 0x10: "Shielded Mini Multilane HD 8x",
    0x11: "QSFP28 OR LATER (SFF-8665 et al)", 0x12: "CXP2/CXP28 OR LATER", 0x13: "CDFP Style 1/Style 2",
    0x14: "Shielded Mini Multilane HD 4X Fanout Cable", 0x15: "Shielded Mini Multilane HD 8X Fanout Cable",
    0x16: "CDFP Style 3", 0x17: "microQSFP", 0x18: "QSFP-DD Double Density 8X Pluggable Transceiver (INF-8628)",
}
EXTENDED = {
    0x01: "100G AOC (Active Optical Cable) or 25GAUI C2M AOC. Providing a worst BER of 5 x 10 ^ (-5)",
    0x02: "100GBASE-SR4 or 25GBASE-SR ", 0x03: "100GBASE-LR4 or 25GBASE-LR", 0x04: "100GBASE-ER4 or 25GBASE-ER",
    0x05: "100GBASE-SR10", 0x06: "100G CWDM4", 0x07: " 100G PSM4 Parallel SMF ",
    0x08: "100G ACC (Active Copper Cable) or 25GAUI C2M ACC. Providing a worst BER of 5 x 10 ^ (-5) ",
    0x09: "Obsolete (assigned before 100G CWDM4 MSA required FEC)", 0x0A: "Reserved", 0x0E: "Reserved",
    0x0F: "Reserved", 0x0B: "100GBASE-CR4 or 25GBASE-CR CA-L", 0x0C: "25GBASE-CR CA-S", 0x0D: "25GBASE-CR CA-N",
    0x10: "40GBASE-ER4", 0x11: "4 x 10GBASE-SR", 0x12: "40G PSM4 Parallel SMF",
    0x13: "G959.1 profile P1I1-2D1 (10709 MBd, 2km, 1310nm SM)",
    0x14: "G959.1 profile P1S1-2D2 (10709 MBd, 40km, 1550nm SM)",
    0x15: "G959.1 profile P1L1-2D2 (10709 MBd, 80km, 1550nm SM)", 0x16: "10GBASE-T with SFI electrical interface",
    0x17: "100G CLR4", 0x18: "100G AOC or 25GAUI C2M AOC. Providing a worst BER of 10^(-12) or below",
    0x19: "100G ACC or 25GAUI C2M ACC. Providing a worst BER of 10^(-12) or below",
    0x1A: "100GE-DWDM2 (DWDM transceiver using 2 wavelengths on a 1550nm DWDM grid with a reach up to 80km)",
}
SFP_CONNECTORS = {
    0x00: "UNKNOWN OR UNSPECIFIED", 0x01: "SC", 0x02: "FC STYLE 1 COPPER CONNECTOR",
    0x03: "FC STYLE 2 COPPER CONNECTOR", 0x04: "BNC/TNC", 0x05: "FC COAX HEADERS", 0x06: "FIBERJACK",
    0x07: "LC (LUCENT CONNECTOR)", 0x08: "MT-RJ (Mechanical Transfer - Registered Jack) ",
    0x09: "MU (Multiple Optical) ", 0x0A: "SG", 0x0B: "OPTICAL PIGTAIL",
    0x0C: "MPO 1x12 (Multifiber Parallel Optic) ", 0x0D: "MPO 1X16", 0x21: "COPPER PIGTAIL",
    0x22: "RJ45 (Registered Jack)", 0x23: "No separable connector ", 0x24: "MXC 2X16",
}
QSFP_CONNECTORS = {0x00: "Unknown", 0x01: "SC", 0x07: "LC", 0x08: "MT-RJ", 0x09: "MU", 0x0A: "SG",
                   0x0B: "Optical Pigtail", 0x0C: "MPO", 0x21: "Copper Pigtail", 0x22: "RJ45",
                   0x23: "Fixed connector"}
POWER = {0x40: "2.0W", 0x80: "2.5W", 0xC0: "3.5W", 0x01: "4.0W", 0x02: "4.5W", 0x03: "5.0W"}
FAR = ["Unspecified", "4 Channels", "2 Channels", "1 Channel", "4x1 Breakout", "2x2 Breakout", "2x1 Breakout",
       "Undefined"]
TRANSMITTERS = ["850nm VCSEL ", "1310nm VCSEL ", "1550nm VCSEL ", "1310nm FP ", "1310nm DFB ", "1550nm DFB ",
                "1310nm EML ", "1550nm EML ", "Others ", "1490nm DFB ", "Copper Unequalized ",
                "Copper Passive Equalized ", "Copper Near+Far End Limiting ", "Copper Far End Limiting ",
                "Copper Near End Limiting ", "Copper Linear Active Equalizing "]
QSFP_ENCODINGS = {0: "Unspecified", 1: "8B/10B", 2: "4B/5B", 3: "NRZ", 4: "SONET Scrambled", 5: "64B/66B",
                  6: "Manchester"}
REVISIONS = {0: "Unspecified", 1: "SFF-8436 <=4.8", 2: "SFF-8436 ~4.8", 3: "SFF-8636 <=1.3", 4: "SFF-8636 1.4",
             5: "SFF-8636 1.5", 6: "SFF-8636 2.0", 7: "SFF-8636 2.5-2.7"}
AMPLITUDES = ["100-400", "300-600", "400-8800", "600-1200"]


def other(value):
    return "OTHER(%02X)" % value


def look(table, value):
    return table.get(value, other(value))


def bits(byte, pairs):
    return "".join(text for bit, text in pairs if byte & (1 << bit))


def raw(b, start, count):
    return bytes(b[start:start + count]).decode("latin-1")


def identity(b, out, name, oui, part, rev, rev_bytes, serial, date):
    out.append(("VENDOR NAME", "".join(chr(c) for c in b[name:name + 16] if c not in (0x0D, 0x0B))))
    out.append(("VENDOR OUI", "%02X%02X%02X" % (b[oui], b[oui + 1], b[oui + 2])))
    out.append(("VENDOR PN", raw(b, part, 16)))
    out.append(("VENDOR REV", raw(b, rev, rev_bytes)))
    out.append(("VENDOR SN", raw(b, serial, 16)))
    out.append(("MANUFACTURED", raw(b, date, 8)))
    out.append(("TRANSCEIVER", look(IDENTIFIERS, b[0])))


def sfp(b):
    out = []
    identity(b, out, 20, 37, 40, 56, 4, 68, 84)
    out.append(("CONNECTOR", look(SFP_CONNECTORS, b[2])))
    copper = b[2] in (0x21, 0x22)
    kind = b[8] & 0x0C
    cable = kind != 0
    if cable:
        text = ""
        if kind == 0x04:
            text = bits(b[60], [(0, "PASSIVE - [SFF-8431(E)] "), (1, "PASSIVE - [FC-PI-4(H)] ")])
            if b[60] & 0x3C:
                text += "PASSIVE - [SFF-8461(%X)]" % b[60]
        elif kind == 0x08:
            text = bits(b[60], [(0, "ACTIVE - [SFF-8431(E)] "), (1, "ACTIVE - [FC-PI-4(H)] "),
                                (2, "ACTIVE - [SFF-8431 Limiting] "), (3, "ACTIVE - [FC-PI-4 Limiting] ")])
        out.append(("CABLE TECH", text))
    if b[3] >= 16:
        out.append(("10G COMPLIANCE", bits(b[3], [(4, "10G-SR"), (5, "10G-LR"), (6, "10G-LRM"), (7, "10G-ER")])))
    if b[3] & 0x0F:
        copper = copper or bool(b[3] & 0x03)
        out.append(("INFINIBAND", bits(b[3], [(0, "1X Copper Passive"), (1, "1X Copper Active"), (2, "1X LX"),
                                              (3, "1X SX")])))
    if b[6]:
        copper = copper or bool(b[6] & 0x08)
        out.append(("1G COMPLIANCE", bits(b[6], [(0, "1G-SX"), (1, "1G-LX"), (2, "1G-CX"), (3, "1G-T"),
                                                 (4, "100-LX"), (5, "100-FX"), (6, "BX"), (7, "PX")])))
    if b[36]:
        out.append(("EXT COMPLIANCE", look(EXTENDED, b[36])))
    if b[10]:
        out.append(("FC COMPLIANCE", bits(b[10], [(0, "1G "), (2, "2G "), (4, "4G "), (6, "8G "), (7, "12G "),
                                                  (5, "16G "), (3, "32G "), (1, "Unallocated ")])))
    if b[9]:
        out.append(("FC COMPLIANCE", bits(b[9], [(0, "Single Mode "), (1, "Unallocated "), (2, "Multimode 50um "),
                                                 (3, "Multimode 65.5um "), (4, "Video Coax "),
                                                 (5, "Miniature Coax "), (6, "Twisted Pair "),
                                                 (7, "Twin Axial Pair ")])))
    if b[7] >= 8:
        out.append(("FC LENGTH", bits(b[7], [(3, "Medium "), (4, "Long "), (5, "Intermediate "), (6, "Short "),
                                             (7, "Very Long ")])))
    if (b[7] & 7) or (b[8] & 0xF0):
        out.append(("FC TECH", bits(b[8], [(4, "LL"), (5, "SL"), (6, "SN"), (7, "EL")]) +
                    bits(b[7], [(0, "EL"), (1, "LC"), (2, "SA")])))
    if b[4] or b[5]:
        out.append(("ESCON/SONET", "(%02X)(%02X)" % (b[4], b[5])))
    wavelength = b[60] * 256 + b[61]
    if not copper and not cable and wavelength:
        out.append(("WAVELENGTH", "%d nm" % wavelength))
    out.append(("ENCODING", {0: "Unspecified", 1: "8B/10B", 6: "64B/66B"}.get(b[11], other(b[11]))))
    if b[12] == 0xFF:
        out.append(("BITRATE", "%d MBd" % (b[66] * 250)))
    else:
        if b[67]:
            out.append(("MIN BITRATE", "%d MBd -%d PERCENT" % (b[12] * 100, b[67])))
        if b[66]:
            out.append(("MAX BITRATE", "%d MBd -%d PERCENT" % (b[12] * 100, b[66])))

    def length(name, value, saturated, scale, unit=""):
        if value:
            out.append((name, saturated if value == 0xFF else "%d%s" % (value * scale, unit)))

    length("SINGLE MODE FIBER LENGTH(KM)", b[14], ">254", 1)
    length("SINGLE MODE FIBER LENGTH(M)", b[15], ">25400", 100)
    length("OM1 FIBER LENGTH", b[17], ">2.54 km", 10)
    length("OM2 FIBER LENGTH", b[16], ">2.54 km", 10, " m")
    length("OM3 FIBER LENGTH", b[19], ">2.54 km", 10)
    out.append(("POWER LEVEL", "2" if b[64] & 2 else "3" if b[64] & 0x20 else "1"))
    s = b[110]
    if s:
        out.append(("TX DISABLE STATE", "TRUE" if s & 0x80 else "FALSE"))
        out.append(("SOFT TX DISABLE SELECT", "TRUE" if s & 0x40 else "FALSE"))
        for name, mask in [("SOFT RATE_SELECT SELECT", 0x08), ("SOFT RATE_SELECT STATE", 0x10),
                           ("RS(1) STATE", 0x20), ("TX FAULT STATE", 0x04), ("RX_LOS STATE", 0x02)]:
            out.append((name, "1" if s & mask else "0"))
    if copper:
        length("COPPER LENGTH(M)", b[18], ">254", 1)
    else:
        length("OM4 FIBER LENGTH(M)", b[18], ">2.54km", 10)
    return out


def qsfp(b):
    out = []
    identity(b, out, 148, 165, 168, 184, 2, 196, 212)
    power = b[129] & 0xC3
    if power:
        out.append(("HIGH POWER", POWER.get(power, other(b[129]))))
    out.append(("CONNECTOR", look(QSFP_CONNECTORS, b[130])))
    copper = b[130] == 0x21
    if b[131]:
        copper = copper or bool(b[131] & 8)
        out.append(("40G COMPLIANCE", bits(b[131], [(0, "40G-XLPPI "), (1, "40G-LR4 "), (2, "40G-SR4 "),
                                                    (3, "40G-CR4 "), (4, "10G-SR "), (5, "10G-LR "),
                                                    (6, "10G-LRM "), (7, "[Extended] ")])))
    if b[192]:
        out.append(("EXT COMPLIANCE", look(EXTENDED, b[192])))
    if b[113]:
        out.append(("NEAR CHANNELS", bits(~b[113] & 0xFF, [(0, "1 "), (1, "2 "), (2, "3 "), (3, "4 ")])))
        out.append(("FAR CHANNELS", FAR[(b[113] >> 4) & 7]))
    if b[134]:
        copper = copper or bool(b[134] & 0x0C)
        out.append(("1G COMPLIANCE", bits(b[134], [(0, "1G-SX "), (1, "1G-LX "), (2, "1G-CX "), (3, "1G-T ")]) +
                    ("Reserved " if b[134] & 0xF0 else "")))
    if b[132]:
        out.append(("SONET COMPLIANCE", bits(b[132], [(0, "OC48-SR "), (1, "OC48-IR "), (2, "OC48-LR "),
                                                      (3, "40G OTN ")]) + ("Reserved " if b[132] & 0xF0 else "")))
    if b[138]:
        out.append(("FIBER CHANNEL COMPLIANCE", bits(b[138], [(0, "1G "), (2, "2G "), (4, "4G "), (6, "8G "),
                                                             (7, "12G "), (5, "16G "), (1, "Reserved "),
                                                             (3, "Reserved ")])))
    if b[135] >= 8:
        out.append(("FIBER CHANNEL COMPLIANCE", bits(b[135], [(3, "Medium "), (4, "Long "), (5, "Intermediate "),
                                                             (6, "Short "), (7, "Very Long ")])))
    if (b[136] & 0xF0) or (b[135] & 3):
        out.append(("FIBER CHANNEL TECHNOLOGY", bits(b[136], [(4, "LL "), (5, "SL "), (6, "SN "), (7, "EL ")]) +
                    bits(b[135], [(0, "EL "), (1, "LC ")])))
    if b[137]:
        out.append(("FIBER CHANNEL MEDIA", bits(b[137], [(0, "SM "), (1, "OM3 "), (2, "M5 "), (3, "M6 "),
                                                        (4, "TV "), (5, "MI "), (6, "TP "), (7, "TW ")])))
    technology = b[147] >> 4
    out.append(("TRANSMITTER TECHNOLOGY", TRANSMITTERS[technology]))
    copper = copper or technology >= 10
    d = b[147]
    out.append(("DEVICE TECHNOLOGY", ("[Active Wavelength Control] " if d & 8 else "") +
                ("[Cooled] " if d & 4 else "[Uncooled] ") + ("[APD Detector] " if d & 2 else "[Pin Detector] ") +
                ("[Tx Tunable] " if d & 1 else "")))
    if not copper:
        w = (b[186] * 256 + b[187]) // 20
        t = (b[188] * 256 + b[189]) // 200
        out.append(("WAVELENGTH", "%d-%d nm" % (w - t, w + t)))
    out.append(("ENCODING", look(QSFP_ENCODINGS, b[139])))
    if b[140]:
        out.append(("BITRATE(MBd)", str(b[222] * 250 if b[140] == 0xFF else b[140] * 100)))
    for name, value in [("CABLE LENGTH(M)", b[146]), ("SM LENGTH(KM)", b[142]), ("OM1 LENGTH(M)", b[145]),
                        ("OM2 LENGTH(M)", b[144]), ("OM3 LENGTH(M)", b[143] * 2)]:
        if value:
            out.append((name, str(value)))
    out.append(("REVISION", look(REVISIONS, b[1])))
    if b[193]:
        out.append(("OPTION 1", bits(b[193], [(0, "[RX Out Amp] "), (1, "[Rx Out Emp] "),
                                              (2, "[Tx In Eq Fixed] "), (3, "[Tx In Eq Auto] ")])))
    if b[194]:
        out.append(("OPTION 2", bits(b[194], [(0, "[Tx Sq] "), (1, "[Tx Sq Disable] "), (2, "[Rx Out Disable] "),
                                              (3, "[Rx Sq Disable] "), (4, "[Rx CDR LoL] "), (5, "[Tx CDR LoL] "),
                                              (6, "[Rx CDR On/Off] "), (7, "[Tx CDR On/Off] ")])))
    if b[195]:
        out.append(("OPTION 3", bits(b[195], [(0, "[Reserved] "), (1, "[Tx LoS] ")]) +
                    ("[Tx Sql for Pave] " if b[195] & 4 else "[Tx Sql for OMA] ") +
                    bits(b[195], [(3, "[Tx_FAULT] "), (4, "[Tx_DISABLE] "), (5, "[RATE_SELECT] "),
                                  (6, "[Page 01] "), (7, "[Page 02] ")])))
    if b[86]:
        for lane in range(4):
            out.append(("TX%d DISABLE" % (lane + 1), "1" if b[86] & (1 << lane) else "0"))
    for byte, side in [(87, "RX"), (88, "TX")]:
        if b[byte]:
            for lane in range(4):
                out.append(("%s%d RATE SELECT" % (side, lane + 1), "%02X" % (b[byte] & (3 << (2 * lane)))))
    if b[98]:
        out.append(("CDR ENABLED", bits(b[98], [(i, "[%s%d] " % ("RX" if i < 4 else "TX", i % 4 + 1))
                                                for i in range(8)])))
    for byte, first in [(238, 1), (239, 3)]:
        if b[byte]:
            for half, nibble in enumerate([b[byte] >> 4, b[byte] & 0xF]):
                if nibble < 4:
                    out.append(("RX%d OUTPUT AMPLITUDE CONTROL(mV(P-P)" % (first + half), AMPLITUDES[nibble]))
    for byte, first in [(236, 1), (237, 3)]:
        if b[byte]:
            for half, nibble in enumerate([b[byte] >> 4, b[byte] & 0xF]):
                if nibble < 8:
                    out.append(("RX%d OUTPUT EMPHASIS CONTROL" % (first + half), str(nibble)))
    return out


if __name__ == "__main__":
    image = open(sys.argv[1], "rb").read()
    results = qsfp(image) if len(image) == 256 else sfp(image)
    with open(sys.argv[2], "w", encoding="latin-1", newline="") as f:
        for name, value in results:
            f.write("%s\t%s\n" % (name, value.replace("\\", "\\\\").replace("\n", "\\n").replace("\0", "\\0")))
