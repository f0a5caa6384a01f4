// The QSFP module report: the lower-memory bytes 0 to 2 and upper page 00h
// of the module in a QSFP cage, read byte by byte in a fixed order (84
// reads) and decoded into one JSON object of thirty members. A failed read
// gives its members the empty text or one empty entry; the report always
// completes. A plain explorer reads over the cage I2C, gives no report when
// a read fails and leaves the bit-rate and length members out at 0.
#include <string>
#include <vector>

#include "json_writer.h"
#include "module_report.h"
#include "register_explorer_okl.h"

using module_report::BitText;
using module_report::Gather;

namespace {

// Indexed by byte 1 of the module. The nine texts cover 0 to 8; Build checks against the array's
// own size, so a text appended here is picked up without another change.
const char *const kRevisions[] = {
    "Not specified. Do NOT use SFF-8636 Rev 2.5 or higher.",
    "SFF-8436 Rev 4.8 or earlier",
    "SFF-8436 Rev 4.8 except Page 0 Byte 1, Byte 186-189",
    "SFF-8636 Rev 1.3 or earlier",
    "SFF-8636 Rev 1.4",
    "SFF-8636 Rev 1.5",
    "SFF-8636 Rev 2.0",
    "SFF-8636 Rev 2.5, 2.6 and 2.7",
    "SFF-8636 Rev 2.8 or later",
};

// Power classes 1-4 from bits 7-6 of byte 129, 5-7 from bits 1-0, which
// take precedence (a module of class 5 to 7 also sets bits 7-6).
const char *PowerClass(u8 byte)
{
    // Indexed by bits 7-6 alone, so the shifted byte is 0 to 3 and always in range.
    static const char *const kLow[] = {"Power Class 1 (1.5 W max)", "Power Class 2 (2.0 W max)",
                                       "Power Class 3 (2.5 W max)", "Power Class 4 (3.5 W max)"};
    static const char *const kHigh[] = {"Power Class 5 (4.0 W max) Use Byte 93 bit 2 to enable.",
                                        "Power Class 6 (4.5 W max) Use Byte 93 bit 2 to enable.",
                                        "Power Class 7 (5.0 W max) Use Byte 93 bit 2 to enable."};
    // The low bits are 1 to 3 in the first arm, hence the minus 1. Traced: 0xC0 has them clear and
    // takes kLow[3], class 4; 0xC1 takes kHigh[0], class 5, although bits 7-6 still say class 4.
    return byte & 0x03 ? kHigh[(byte & 0x03) - 1] : kLow[byte >> 6];
}

// A row holds the bit number and the text for a set bit; a third entry is the text for a clear
// bit.
const BitText kCdr[] = {{2, "CDR present in RX", "NO CDR in RX"}, {3, "CDR present in TX", "NO CDR in TX"}};
const BitText kEthernet40G[] = {{0, "40G Active Cable (XLPPI)"}, {1, "40GBASE-LR4"}, {2, "40GBASE-SR4"},
                                {3, "40GBASE-CR4"},              {4, "10GBASE-SR"},  {5, "10GBASE-LR"},
                                {6, "10GBASE-LRM"},              {7, "Extended"}};
const BitText kEthernet1G[] = {{0, "1000BASE-SX"}, {1, "1000BASE-LX"}, {2, "1000BASE-CX"}, {3, "1000BASE-T"}};
// Covers the low four bits of byte 147; the high four select from kTransmitters, so one read
// serves both members.
const BitText kDevice[] = {{0, "Transmitter tunable", "Transmitter NOT tunable"},
                           {1, "APD Detector", "Pin Detector"},
                           {2, "Cooled Transmitter", "Uncooled Transmitter"},
                           {3, "Active Wavelength Control", "NO Wavelength Control"}};
// Sixteen texts for the sixteen values of a four-bit field, which is why Build indexes it without
// a range check. The order is the code: byte 0xA4 selects entry 10, "Copper Unequalized ".
// Removing an entry would shift the later ones and leave the last value without a text.
const char *const kTransmitters[] = {"850nm VCSEL ",
                                     "1310nm VCSEL ",
                                     "1550nm VCSEL ",
                                     "1310nm FP ",
                                     "1310nm DFB ",
                                     "1550nm DFB ",
                                     "1310nm EML ",
                                     "1550nm EML ",
                                     "Other ",
                                     "1490nm DFB ",
                                     "Copper Unequalized ",
                                     "Copper Passive Equalized ",
                                     "Copper Near and Far End Limiting Active Equalizers",
                                     "Copper Far End Limiting Active Equalizers",
                                     "Copper Near End Limiting Active Equalizers",
                                     "Copper Linear Active Equalizers"};
// This table and the next two belong to bytes 193, 194 and 195, and their texts end up in the
// single list that Options builds.
const BitText kOptions193[] = {{0, "Rx O/P Amplitude Fixed Programmable Settings"},
                               {1, "Rx O/P Emphasis Fixed Programmable Settings"},
                               {2, "Tx I/P Equalization Fixed Programmable Settings"},
                               {3, "Tx I/P Equalization Auto Adaptive Capable"},
                               {4, "Tx I/P Adaptive Equalizer Freeze Capable"}};
const BitText kOptions194[] = {{0, "Tx Squelch"},
                               {1, "Tx Squelch Disable"},
                               {2, "Rx Output Disable capable"},
                               {3, "Rx Squelch Disable"},
                               {4, "Rx CDR Loss Of Lock (LOL) Flag"},
                               {5, "Tx CDR Loss Of Lock (LOL) Flag"},
                               {6, "Controllable Rx CDR On/Off"},
                               {7, "Controllable Tx CDR On/Off"}};
const BitText kOptions195[] = {{0, "Pages 20-21h"},
                               {1, "Tx Loss of Signal"},
                               {2, "Tx Squelch to reduce Pave", "Tx Squelch to reduce OMA"},
                               {3, "Tx Fault Signal"},
                               {4, "Tx Disable"},
                               {5, "Rate Select"},
                               {6, "Memory page 01h provided"},
                               {7, "Memory page 02h provided"}};
const BitText kDiagnostics[] = {{2, "Tx Power Measurement supported"},
                                {3, "Average Rx Power measurement", "OMA Rx Power measurement"},
                                {4, "Supply voltage monitoring"},
                                {5, "Temperature monitoring"}};
const BitText kEnhanced[] = {
    {4, "Initialization Complete Flag implemented"},
    {3, "Rate Select implemented using Extended Rate Select", "No Rate Select"},
    {2, "Rate Selection via Application Select table", "No Application Select table and Page 01h does not exist."},
    {1, "TC readiness flag implemented"}};

// Key, first and last offset, and whether the bytes are shown in hexadecimal. Both offsets are
// included: 148 to 163 is a name of 16 bytes. The six fields account for 61 of the 84 reads.
const module_report::TextField kQsfpTextFields[] = {
    {"Vendor Name", 148, 163, false}, {"Vendor OUI", 165, 167, true}, {"Vendor PN", 168, 183, false},
    {"Vendor Rev", 184, 185, false},  {"Vendor SN", 196, 211, false}, {"Date Code", 212, 219, false},
};

std::string Number(u32 value) { return std::to_string(value); }

// Builds one report for one call. Members are added to json_ as the bytes are read and are never
// cleared, so a second Build on the same object would add them again; both entry points create a
// new object each time. The explorer is held by reference and must outlive the report.
class QsfpReport {
public:
    QsfpReport(RegisterExplorer &explorer, bool eeprom) : explorer_(explorer), reader_(explorer, eeprom) {}
    u32 Failed() const { return reader_.Failed(); }

    std::string Build()
    {
        // The code tables are reached through the explorer's virtual methods, so a derived
        // explorer can supply its own texts. Their status is ignored; the text alone goes into the
        // report.
        Coded(0, "Transceiver", [&](u8 b, std::string &t) { explorer_.GetTransceiverInfo(b, t); });
        // Byte 1 can hold any value, so the range check guards the index: 8 gives the last text
        // and 9 gives "Reserved".
        Coded(1, "Revision Compliance", [](u8 b, std::string &t) { t = b < std::size(kRevisions) ? kRevisions[b] : "Reserved"; });
        Coded(2, "Flat Upper Memory", [](u8 b, std::string &t) { t = b & 0x04 ? "Page 00h only" : "Paging"; });
        u8 byte = 0;
        // One read serves the next three members. With 0xDC, bits 7-6 give power class 4, bits 3
        // and 2 report a CDR in both directions and bit 4 reports a CLEI code. The two variables
        // are reused further down, so a member must be added before the next read replaces its
        // byte.
        bool read = reader_.Read(129, byte);
        Text(read, "Power Class", [&] { return PowerClass(byte); });
        module_report::AddList(json_, read, byte, "CDR Status", kCdr, true);
        Text(read, "CLEI Code Status",
             [&] { return byte & 0x10 ? "CLEI code present in Page 02h" : "No CLEI code in Page 02h"; });
        Coded(130, "Connector", [&](u8 b, std::string &t) { explorer_.GetConnectorType(b, t); });
        read = reader_.Read(131, byte);
        module_report::AddList(json_, read, byte, "10G/40G/100G Ethernet Compliance Code", kEthernet40G);
        read = reader_.Read(134, byte);
        module_report::AddList(json_, read, byte, "1G Ethernet Compliance Code", kEthernet1G);
        read = reader_.Read(147, byte);
        module_report::AddList(json_, read, byte, "Device Technology", kDevice);
        Text(read, "Transmitter Technology", [&] { return kTransmitters[byte >> 4]; });
        // False selects the QSFP numbering: byte 4 is "SONET Scrambled" here, not "Manchester".
        Coded(139, "Encoding", [&](u8 b, std::string &t) { explorer_.GetEncodingInfo(false, b, t); });
        Coded(192, "Extended Compliance Code", [&](u8 b, std::string &t) { explorer_.GetExtendedComplianceCode(b, t); });
        for (const module_report::TextField &field : kQsfpTextFields)
            json_.AddKeyByteText(field.key, reader_.Text(field.first, field.last, field.hex));
        Options();
        read = reader_.Read(220, byte);
        module_report::AddList(json_, read, byte, "Diagnostic Monitoring", kDiagnostics);
        read = reader_.Read(221, byte);
        module_report::AddList(json_, read, byte, "Enhanced Options", kEnhanced);
        // The byte counts steps of 250 Mbps: 103 gives "25750 Mbps".
        Coded<true>(222, "Extended Bit Rate", [](u8 b, std::string &t) { t = Number(b * 250u) + " Mbps"; });
        // 10 gives "10kms", while 255 means beyond the range of the byte and gets its own text. A
        // byte of 0 gives an empty text through the EEPROM access and no member at all over I2C.
        Coded<true>(142, "Length (Single mode)-km",
              [](u8 b, std::string &t) { t = b == 0 ? "" : b == 255 ? ">254 kms" : Number(b) + "kms"; });
        // This length is stored in units of 2 m, so 50 gives "100m". The two lengths after it are
        // in units of 1 m.
        Coded<true>(143, "Length (50um, OM3)", [](u8 b, std::string &t) { t = b == 0 ? "" : Number(2u * b) + "m"; });
        Coded<true>(144, "Length (50um, OM2)", [](u8 b, std::string &t) { t = b == 0 ? "" : Number(b) + "m"; });
        Coded<true>(145, "Length (62.5um, OM1)", [](u8 b, std::string &t) { t = b == 0 ? "" : Number(b) + "m"; });
        // One byte is read both ways, since it does not say which kind of link it describes: 50
        // gives "100m for optical and 50m for copper links". For 0 no branch assigns anything and
        // the text stays empty.
        Coded<true>(146, "Length (50um, OM4) & Active Cable/Copper", [](u8 b, std::string &t) {
            if (b == 255)
                t = ">508m for optical and >254m for copper links.";
            else if (b != 0)
                t = Number(2u * b) + "m for optical and " + Number(b) + "m for copper links";
        });
        // No left-out flag here: a byte of 0 is reported as "Unknown" on either access path.
        Coded(141, "Extended Rate Select Compliance", [](u8 b, std::string &t) {
            t = b == 1 ? "Rate Select Version 1" : b == 2 ? "Rate Select Version 2" : "Unknown";
        });
        // The raw byte is printed without scaling or unit: 103 gives "103". At 255 the text points
        // to byte 222, reported above as the extended bit rate. Unlike the lengths, a 0 read
        // through the EEPROM access prints "0".
        Coded<true>(140, "Bitrate",
              [](u8 b, std::string &t) { t = b == 255 ? ">25.4 Gb/s. Use Page 0h Byte 222." : Number(b); });
        return json_.GetJsonString();
    }

private:
    // A text member of one byte; with leftOutAtZero the I2C reading of a
    // plain explorer leaves the member out for a byte of 0.
    template <bool leftOutAtZero = false, typename Decode> void Coded(u32 offset, const char *key, Decode decode)
    {
        // Each call makes one read of its own, so its place in Build fixes both the read order and
        // the member order.
        u8 byte = 0;
        std::string text;
        if (reader_.Read(offset, byte)) {
            // Reached only after a successful read. A failed read does not leave the member out:
            // it skips the decoding and adds the key with an empty text.
            if (leftOutAtZero && byte == 0 && !reader_.ThroughEeprom())
                return;
            decode(byte, text);
        }
        json_.AddKeyValue(key, text);
    }
    // For members that share a byte already read by the caller. The decoder runs only when that
    // read succeeded, so a value left from an earlier read is never decoded under this key.
    template <typename Decode> void Text(bool read, const char *key, Decode decode)
    {
        // The decoders used here return C strings; the conversion gives both arms of the choice
        // the same type.
        json_.AddKeyValue(key, read ? std::string(decode()) : std::string());
    }
    // Bytes 193 to 195 share one list: one empty entry per failed byte.
    void Options()
    {
        std::vector<std::string> list;
        // Works for the three tables although their lengths differ: the parameter type is deduced
        // at each call, so the array size is not lost. The list is captured by reference and grows
        // from call to call.
        auto one = [&](u32 offset, const auto &bits) {
            u8 byte = 0;
            if (reader_.Read(offset, byte))
                Gather(list, byte, bits);
            else
                list.push_back("");
        };
        // The entries carry no byte number, so this order is what places them in the list. If byte
        // 194 alone fails, its empty entry stands between the texts of 193 and 195.
        one(193, kOptions193);
        one(194, kOptions194);
        one(195, kOptions195);
        // With nothing collected the key is left out. Three failed reads still give a member, with
        // three empty entries.
        if (!list.empty())
            json_.AddKeyValue("Options Implemented", list);
    }

    RegisterExplorer &explorer_;
    module_report::Reader reader_;
    JSONWriter json_;
};

} // namespace

u32 RegisterExplorerOKL::GetModuleInfoForQSFP(std::string &report)
{
    // The flag selects the EEPROM access, which also keeps the bit-rate and length members in the
    // report when their byte is 0.
    QsfpReport qsfp(*this, true);
    return module_report::Deliver(qsfp, report);
}

u32 RegisterExplorer::GetModuleInfoForQSFP(std::string &report)
{
    // The same report class with the flag off, so a change to Build affects both explorers. Here
    // the members marked to be left out at 0 disappear.
    QsfpReport qsfp(*this, false);
    return module_report::Deliver(qsfp, report);
}
