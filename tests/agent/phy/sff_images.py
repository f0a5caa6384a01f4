#!/usr/bin/env python3
"""Module images for the module-report tests, built field by field from the
SFP serial-ID map (SFF-8472, address A0h) and the QSFP map (SFF-8636, lower
page and upper page 00h), with the members each report should give, written
down here by hand from the byte values and the report's texts.

Usage: sff_images.py DIR -- writes DIR/<case>.bin (256 bytes) and
DIR/<case>.json (the expected members, in order, as [key, value] pairs)."""
import json
import os
import sys


def text_field(raw):
    """A vendor text as the report shows it: up to the first NUL, Latin-1."""
    return raw.split(b"\0")[0].decode("latin-1")


class Image:
    def __init__(self):
        self.data = bytearray(256)

    def put(self, offset, value):
        if isinstance(value, int):
            self.data[offset] = value
        else:
            self.data[offset:offset + len(value)] = value


# SFF-8472 serial-ID offsets.
SFP = dict(identifier=0, compliance3=3, compliance6=6, compliance8=8, connector=2, encoding=11, br_nominal=12,
           rate_id=13, length_smf_km=14, length_smf=15, length_om2=16, length_om1=17, length_om4=18,
           length_om3=19, vendor_name=20, transceiver2=36, vendor_oui=37, vendor_pn=40, vendor_rev=56,
           cable_spec=60, options=64, vendor_sn=68, date_code=84)

# SFF-8636 offsets (upper page 00h at 128-255).
QSFP = dict(identifier=0, revision=1, status=2, ext_identifier=129, connector=130, eth_compliance=131,
            gbe_compliance=134, encoding=139, br_nominal=140, ext_rate_select=141, length_smf=142,
            length_om3=143, length_om2=144, length_om1=145, length_om4=146, device_tech=147,
            vendor_name=148, vendor_oui=165, vendor_pn=168, vendor_rev=184, ext_compliance=192, options=193,
            vendor_sn=196, date_code=212, diag_type=220, enhanced=221, br_extended=222)


def sfp_active():
    im = Image()
    m = SFP
    name = b"ACME" + b" " * 12
    pn = b'PN "q" \\ back\t\x01'  # quotes, backslash, tab and a control byte
    pn = pn + b" " * (16 - len(pn))
    rev = b"A\xe91 "
    sn = b"SN\xff\x80\x7fZ" + b"\0" * 10
    date = b"261217  "
    for key, value in [("identifier", 0x03), ("connector", 0x07), ("encoding", 5), ("transceiver2", 2),
                       ("compliance3", 0x90), ("compliance6", 0x01), ("compliance8", 0x0C), ("cable_spec", 0x0F),
                       ("br_nominal", 103), ("rate_id", 4), ("length_smf_km", 0), ("length_smf", 3),
                       ("length_om2", 255), ("length_om1", 10), ("length_om4", 5), ("length_om3", 0),
                       ("options", 0x21), ("vendor_name", name), ("vendor_oui", bytes([0x12, 0xAB, 0x05])),
                       ("vendor_pn", pn), ("vendor_rev", rev), ("vendor_sn", sn), ("date_code", date)]:
        im.put(m[key], value)
    expected = [
        ["Transceiver", "SFP/SFP+/SFP28"],
        ["Connector", "LC (Lucent Connector)"],
        ["Encoding", "SONET Scrambled"],
        ["Extended Compliance Code", "100GBASE-SR4 or 25GBASE-SR "],
        ["10G Ethernet Compliance Code", ["10G Base-ER", "10G Base-SR"]],
        ["Ethernet Compliance Code", ["1000BASE-SX"]],
        ["SFP+ Cable Technology", "Active Cable"],
        ["Active Cable Specification Compliance",
         ["FC-PI-4 Limiting", "SFF-8431 Limiting", "FC-PI-4 Appendix 4", "SFF-8431 Appendix E"]],
        ["Bitrate", "103"],
        ["Rate Identifier", "SFF-8431 (8/4/2G Rate_Select only)"],
        ["Length (Single mode)-(100's)m", "300m"],
        ["Length (50um, OM2)", ">2.54 kms"],
        ["Length (62.5um, OM1)", "100m"],
        ["Length (62.5um, OM4) & Active Cable/Copper", "50m for optical and 5m for copper links"],
        ["Option Values", "High power Level Declaration (see SFF-8431)"],
        ["Vendor Name", "ACME            "],
        ["Vendor OUI", "12AB05"],
        ["Vendor PN", text_field(pn)],
        ["Vendor Rev", text_field(rev)],
        ["Vendor SN", "SN\u00ff\u0080\u007fZ"],
        ["Date Code", "261217  "],
    ]
    return im, expected


def sfp_passive():
    im = Image()
    m = SFP
    for key, value in [("identifier", 0x03), ("connector", 0x22), ("encoding", 9), ("transceiver2", 7),
                       ("compliance3", 0x0A), ("compliance6", 0x00), ("compliance8", 0x04), ("cable_spec", 0x0F),
                       ("br_nominal", 255), ("rate_id", 3), ("length_smf_km", 254), ("length_om4", 255),
                       ("length_om3", 200), ("options", 0x00), ("vendor_name", b"ACME" + b"\0" * 12),
                       ("vendor_oui", bytes([0x00, 0x1B, 0xA0]))]:
        im.put(m[key], value)
    expected = [
        ["Transceiver", "SFP/SFP+/SFP28"],
        ["Connector", "RJ45 (Registered Jack)"],
        ["Encoding", "RESERVED"],
        ["Extended Compliance Code", " 100G PSM4 Parallel SMF "],
        ["Infiniband Compliance Code", ["1X SX", "1X Copper Active"]],
        ["SFP+ Cable Technology", "Passive Cable"],
        ["Passive Cable Specification Compliance", ["FC-PI-4 Appendix 4", "SFF-8431 Appendix E"]],
        ["Bitrate", ">25.4 Gb/s"],
        ["Rate Identifier", "Unspecified"],
        ["Length (Single mode)-km", "254"],
        ["Length (62.5um, OM4) & Active Cable/Copper", ">2.54 kms for optical and >254m for copper links."],
        ["Length (50um, OM3)", "2000m"],
        ["Option Values", "None"],
        ["Vendor Name", "ACME"],
        ["Vendor OUI", "001BA0"],
        ["Vendor PN", ""],
        ["Vendor Rev", ""],
        ["Vendor SN", ""],
        ["Date Code", ""],
    ]
    return im, expected


def qsfp_fields(im, values):
    for key, value in values:
        im.put(QSFP[key], value)


def qsfp_optical():
    im = Image()
    name = b'Q\\"VEND\x1f\xc4' + b" " * 7
    qsfp_fields(im, [("identifier", 0x11), ("revision", 9), ("status", 0x04), ("ext_identifier", 0x1C),
                     ("connector", 0x0C), ("eth_compliance", 0x80), ("gbe_compliance", 0x00),
                     ("device_tech", 0xE5), ("encoding", 5), ("ext_compliance", 2), ("vendor_name", name),
                     ("vendor_oui", bytes([0x00, 0x1B, 0xA0])), ("vendor_pn", b"QSFP-100G-SR4   "),
                     ("vendor_rev", b"02"), ("vendor_sn", b"SERIAL0123456789"), ("date_code", b"26121701"),
                     ("options", bytes([0x1F, 0x81, 0x04])), ("diag_type", 0x3C), ("enhanced", 0x00),
                     ("br_extended", 255), ("length_smf", 10), ("length_om3", 255), ("length_om2", 0),
                     ("length_om1", 7), ("length_om4", 3), ("ext_rate_select", 0), ("br_nominal", 103)])
    expected = [
        ["Transceiver", "QSFP28 or later (SFF-8665 et al)"],
        ["Revision Compliance", "Reserved"],
        ["Flat Upper Memory", "Page 00h only"],
        ["Power Class", "Power Class 1 (1.5 W max)"],
        ["CDR Status", ["CDR present in RX", "CDR present in TX"]],
        ["CLEI Code Status", "CLEI code present in Page 02h"],
        ["Connector", "MPO 1x12 (Multifiber Parallel Optic)"],
        ["10G/40G/100G Ethernet Compliance Code", ["Extended"]],
        ["Device Technology", ["Transmitter tunable", "Pin Detector", "Cooled Transmitter", "NO Wavelength Control"]],
        ["Transmitter Technology", "Copper Near End Limiting Active Equalizers"],
        ["Encoding", "64B/66B"],
        ["Extended Compliance Code", "100GBASE-SR4 or 25GBASE-SR "],
        ["Vendor Name", text_field(name)],
        ["Vendor OUI", "001BA0"],
        ["Vendor PN", "QSFP-100G-SR4   "],
        ["Vendor Rev", "02"],
        ["Vendor SN", "SERIAL0123456789"],
        ["Date Code", "26121701"],
        ["Options Implemented",
         ["Rx O/P Amplitude Fixed Programmable Settings", "Rx O/P Emphasis Fixed Programmable Settings",
          "Tx I/P Equalization Fixed Programmable Settings", "Tx I/P Equalization Auto Adaptive Capable",
          "Tx I/P Adaptive Equalizer Freeze Capable", "Tx Squelch", "Controllable Tx CDR On/Off",
          "Tx Squelch to reduce Pave"]],
        ["Diagnostic Monitoring", ["Tx Power Measurement supported", "Average Rx Power measurement",
                                   "Supply voltage monitoring", "Temperature monitoring"]],
        ["Enhanced Options", ["No Rate Select", "No Application Select table and Page 01h does not exist."]],
        ["Extended Bit Rate", "63750 Mbps"],
        ["Length (Single mode)-km", "10kms"],
        ["Length (50um, OM3)", "510m"],
        ["Length (50um, OM2)", ""],
        ["Length (62.5um, OM1)", "7m"],
        ["Length (50um, OM4) & Active Cable/Copper", "6m for optical and 3m for copper links"],
        ["Extended Rate Select Compliance", "Unknown"],
        ["Bitrate", "103"],
    ]
    return im, expected


def qsfp_copper():
    im = Image()
    qsfp_fields(im, [("identifier", 0x0D), ("revision", 3), ("status", 0x00), ("ext_identifier", 0xC1),
                     ("connector", 0x23), ("eth_compliance", 0x00), ("gbe_compliance", 0x0F),
                     ("device_tech", 0xA0), ("encoding", 4), ("ext_compliance", 10),
                     ("vendor_name", b"CU" + b"\0" * 14), ("vendor_oui", bytes([0x12, 0xAB, 0x05])),
                     ("options", bytes([0x00, 0x00, 0x00])), ("diag_type", 0x00), ("enhanced", 0x1E),
                     ("br_extended", 100), ("length_smf", 255), ("length_om3", 0), ("length_om2", 20),
                     ("length_om1", 0), ("length_om4", 255), ("ext_rate_select", 2), ("br_nominal", 255)])
    expected = [
        ["Transceiver", "QSFP+ or later (SFF-8436, SFF-8635, SFF-8665, SFF-8685 et al)"],
        ["Revision Compliance", "SFF-8636 Rev 1.3 or earlier"],
        ["Flat Upper Memory", "Paging"],
        # 0xC1: class 5 in bits 1-0 with bits 7-6 set, as such a module declares itself.
        ["Power Class", "Power Class 5 (4.0 W max) Use Byte 93 bit 2 to enable."],
        ["CDR Status", ["NO CDR in RX", "NO CDR in TX"]],
        ["CLEI Code Status", "No CLEI code in Page 02h"],
        ["Connector", "No separable Connector"],
        ["1G Ethernet Compliance Code", ["1000BASE-SX", "1000BASE-LX", "1000BASE-CX", "1000BASE-T"]],
        ["Device Technology", ["Transmitter NOT tunable", "Pin Detector", "Uncooled Transmitter",
                               "NO Wavelength Control"]],
        ["Transmitter Technology", "Copper Unequalized "],
        ["Encoding", "SONET Scrambled"],
        ["Extended Compliance Code", "Reserved"],
        ["Vendor Name", "CU"],
        ["Vendor OUI", "12AB05"],
        ["Vendor PN", ""],
        ["Vendor Rev", ""],
        ["Vendor SN", ""],
        ["Date Code", ""],
        ["Options Implemented", ["Tx Squelch to reduce OMA"]],
        ["Diagnostic Monitoring", ["OMA Rx Power measurement"]],
        ["Enhanced Options", ["Initialization Complete Flag implemented",
                              "Rate Select implemented using Extended Rate Select",
                              "Rate Selection via Application Select table", "TC readiness flag implemented"]],
        ["Extended Bit Rate", "25000 Mbps"],
        ["Length (Single mode)-km", ">254 kms"],
        ["Length (50um, OM3)", ""],
        ["Length (50um, OM2)", "20m"],
        ["Length (62.5um, OM1)", ""],
        ["Length (50um, OM4) & Active Cable/Copper", ">508m for optical and >254m for copper links."],
        ["Extended Rate Select Compliance", "Rate Select Version 2"],
        ["Bitrate", ">25.4 Gb/s. Use Page 0h Byte 222."],
    ]
    return im, expected


CASES = {"sfp-active": sfp_active, "sfp-passive": sfp_passive, "qsfp-optical": qsfp_optical,
         "qsfp-copper": qsfp_copper}


def main():
    folder = sys.argv[1]
    for name, build in CASES.items():
        image, expected = build()
        with open(os.path.join(folder, name + ".bin"), "wb") as out:
            out.write(bytes(image.data))
        with open(os.path.join(folder, name + ".json"), "w") as out:
            json.dump(expected, out)
    print(" ".join(CASES))


if __name__ == "__main__":
    main()
