// The SFP module report: the serial-ID block of the module in an SFP cage,
// read byte by byte and decoded into one JSON object of readable members. A
// byte that cannot be read gives its members the empty value (one empty
// entry for a list), never the decoding of another byte. A plain explorer
// reads the block over the cage I2C and gives no report when a read fails.
#include <string>
#include <vector>

#include "json_writer.h"
#include "module_report.h"
#include "register_explorer_okl.h"

using module_report::BitText;
using module_report::Gather;

namespace {

const BitText kTenGigabit[] = {{7, "10G Base-ER"}, {6, "10G Base-LRM"}, {5, "10G Base-LR"}, {4, "10G Base-SR"}};
const BitText kInfiniband[] = {{3, "1X SX"}, {2, "1X LX"}, {1, "1X Copper Active"}, {0, "1X Copper Passive"}};
const BitText kEthernet[] = {{7, "BASE-PX"},         {6, "BASE-BX10"},   {5, "100BASE-FX"},
                             {4, "100BASE-LX/LX10"}, {3, "1000BASE-T"},  {2, "1000BASE-CX"},
                             {1, "1000BASSE-LX"},    {0, "1000BASE-SX"}};
const BitText kActiveCable[] = {{3, "FC-PI-4 Limiting"},
                                {2, "SFF-8431 Limiting"},
                                {1, "FC-PI-4 Appendix 4"},
                                {0, "SFF-8431 Appendix E"}};
const BitText kPassiveCable[] = {{1, "FC-PI-4 Appendix 4"}, {0, "SFF-8431 Appendix E"}};
// Byte 64: the highest set bit of 5 to 0 names the option.
const BitText kOptions[] = {{5, "High power Level Declaration (see SFF-8431)"},
                            {4, "Paging implemented indicator"},
                            {3, "Retimer or CDR technology"},
                            {2, "Cooled Transceiver Declaration (see SFF-8431)"},
                            {1, "Power Level Declaration (see SFF-8431)"},
                            {0, "Linear Receiver Output Implemented (see SFF-8431)"}};

const char *RateIdentifier(u8 code)
{
    switch (code) {
    case 1: return "SFF-8079 (4/2/1G Rate_Select & AS0/AS1)";
    case 2:
    case 4: return "SFF-8431 (8/4/2G Rate_Select only)";
    case 6: return "SFF-8431 (8/4/2G Independent Rx & Tx Rate_Select)";
    case 8: return "FC-PI-5 (16/8/4G Rx Rate_Select only) High = 16G Only, Low = 8G/4G";
    case 10: return "FC-PI-5 (16/8/4G Independent Rx, Tx Rate_Select) High = 16G Only, Low = 8G/4G";
    case 12: return "FC-PI-6 (32/16/8G Independent Rx, Tx Rate_Select) High = 32G Only, Low = 16G/8G";
    case 14: return "10/8G Rx and Tx Rate_Select controlling operation. ";
    case 16: return "FC-PI-7 (64/32/16G Independent Rx, Tx Rate_Select) High = 32GFC and 64GFC, Low = 16GFC";
    default: return "Unspecified";
    }
}

// The members of bytes 12 to 19 (each left out for a byte of 0): how a
// byte of 255 reads and how another value is scaled and written.
struct LengthMember {
    u32 offset;
    const char *key;
    const char *most; // the text of 255
    u32 scale;
    const char *unit;
    bool copper; // "...m for optical and <byte>m for copper links"
};
const LengthMember kLengths[] = {
    {14, "Length (Single mode)-km", ">254 kms", 1, "", false},
    {15, "Length (Single mode)-(100's)m", ">25.4 kms", 100, "m", false},
    {16, "Length (50um, OM2)", ">2.54 kms", 10, "m", false},
    {17, "Length (62.5um, OM1)", ">2.54 kms", 10, "m", false},
    {18, "Length (62.5um, OM4) & Active Cable/Copper", ">2.54 kms for optical and >254m for copper links.", 10,
     "m for optical and ", true},
    {19, "Length (50um, OM3)", ">2.54 kms", 10, "m", false},
};

const module_report::TextField kSfpTextFields[] = {
    {"Vendor Name", 20, 35, false}, {"Vendor OUI", 37, 39, true}, {"Vendor PN", 40, 55, false},
    {"Vendor Rev", 56, 59, false},  {"Vendor SN", 68, 83, false}, {"Date Code", 84, 91, false},
};

class SfpReport {
public:
    SfpReport(RegisterExplorer &explorer, bool eeprom) : explorer_(explorer), reader_(explorer, eeprom) {}
    u32 Failed() const { return reader_.Failed(); }

    std::string Build()
    {
        Coded(0, "Transceiver", [&](u8 b, std::string &t) { explorer_.GetTransceiverInfo(b, t); });
        Coded(2, "Connector", [&](u8 b, std::string &t) { explorer_.GetConnectorType(b, t); });
        Coded(11, "Encoding", [&](u8 b, std::string &t) { explorer_.GetEncodingInfo(true, b, t); });
        Coded(36, "Extended Compliance Code", [&](u8 b, std::string &t) { explorer_.GetExtendedComplianceCode(b, t); });
        u8 byte = 0;
        const bool compliance = reader_.Read(3, byte);
        module_report::AddList(json_, compliance, byte, "10G Ethernet Compliance Code", kTenGigabit);
        module_report::AddList(json_, compliance, byte, "Infiniband Compliance Code", kInfiniband);
        const bool ethernet = reader_.Read(6, byte);
        module_report::AddList(json_, ethernet, byte, "Ethernet Compliance Code", kEthernet);
        Cable();
        Coded(12, "Bitrate", [](u8 b, std::string &t) { t = b == 255 ? ">25.4 Gb/s" : std::to_string(b); }, true);
        Coded(13, "Rate Identifier", [](u8 b, std::string &t) { t = RateIdentifier(b); });
        for (const LengthMember &length : kLengths)
            Coded(length.offset, length.key, [&](u8 b, std::string &t) { t = Length(length, b); }, true);
        Coded(64, "Option Values", [](u8 b, std::string &t) {
            t = "None";
            for (const BitText &row : kOptions) {
                if (b & (1u << row.bit)) {
                    t = row.set;
                    break;
                }
            }
        });
        for (const module_report::TextField &field : kSfpTextFields)
            json_.AddKeyByteText(field.key, reader_.Text(field.first, field.last, field.hex));
        return json_.GetJsonString();
    }

private:
    // A text member of one byte; skipZero leaves it out for a byte of 0.
    template <typename Decode> void Coded(u32 offset, const char *key, Decode decode, bool skipZero = false)
    {
        u8 byte = 0;
        std::string text;
        if (reader_.Read(offset, byte)) {
            if (skipZero && byte == 0)
                return;
            decode(byte, text);
        }
        json_.AddKeyValue(key, text);
    }
    // Byte 8's cable technology and, for a cable, byte 60's compliance.
    void Cable()
    {
        u8 byte = 0;
        if (!reader_.Read(8, byte)) {
            json_.AddKeyValue("SFP+ Cable Technology", "");
            return;
        }
        const bool active = byte & 0x08;
        if (!active && !(byte & 0x04))
            return;
        json_.AddKeyValue("SFP+ Cable Technology", active ? "Active Cable" : "Passive Cable");
        u8 compliance = 0;
        const bool read = reader_.Read(60, compliance);
        if (active)
            module_report::AddList(json_, read, compliance, "Active Cable Specification Compliance", kActiveCable);
        else
            module_report::AddList(json_, read, compliance, "Passive Cable Specification Compliance", kPassiveCable);
    }
    static std::string Length(const LengthMember &length, u8 byte)
    {
        if (byte == 255)
            return length.most;
        std::string text = std::to_string((u32)byte * length.scale) + length.unit;
        if (length.copper)
            text += std::to_string(byte) + "m for copper links";
        return text;
    }

    RegisterExplorer &explorer_;
    module_report::Reader reader_;
    JSONWriter json_;
};

} // namespace

u32 RegisterExplorerOKL::GetModuleInfoForSFP(std::string &report)
{
    SfpReport sfp(*this, true);
    return module_report::Deliver(sfp, report);
}

u32 RegisterExplorer::GetModuleInfoForSFP(std::string &report)
{
    SfpReport sfp(*this, false);
    return module_report::Deliver(sfp, report);
}
