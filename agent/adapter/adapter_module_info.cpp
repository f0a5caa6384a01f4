// The pluggable module's serial-ID EEPROM, read byte by byte through the
// access layer on the adapter's handle and decoded into named results: the
// interface's own behaviour, which no adapter class replaces. The 128-byte
// layout of SFP modules (and of every identifier that is not a QSFP one) and
// the 256-byte layout of QSFP, QSFP+ and QSFP28 modules. Code tables are
// data; each layout is one ordered list of results.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "function_info.h"
#include "io_controller.h"
#include "zel_os.h"
#include "zel_phy_calls.h"
#include "zel_status.h"
#include "adapter.h"

namespace {

constexpr unsigned kIdentifierRetries = 5;
constexpr u32 kRetryWaitMs = 10;
constexpr u32 kByteWaitMs = 1;
constexpr unsigned kSfpBytes = 128, kQsfpBytes = 256;
constexpr u8 kPageSelect = 127;
constexpr u8 kFlatMemory = 0x04; // byte 2 of a QSFP module: no upper pages

struct Code {
    u8 code;
    const char *text;
    bool copper = false;
};

const Code kIdentifiers[] = {
    {0x01, "GBIC"},
    {0x02, "MODULE/CONNECTOR SOLDERED TO MOTHERBOARD (using SFF-8472)"},
    {0x03, "SFP/SFP+/SFP28"},
    {0x04, "30 PIN XBI"},
    {0x05, "XENPAK"},
    {0x06, "XFP"},
    {0x07, "XFF"},
    {0x08, "XFP-E"},
    {0x09, "XPAK"},
    {0x0A, "X2"},
    {0x0B, "DWDM-SFP/SFP+ (NOT USING SFF-8472)"},
    {0x0C, "QSFP (INF-8438)"},
    {0x0D, "QSFP+ OR LATER (SFF-8436, SFF-8635, SFF-8665, SFF-8685 et al)"},
    {0x0E, "CXP OR LATER"},
    {0x0F, "Shielded Mini Multilane HD 4X"},
    {0x10, "Shielded Mini Multilane HD 8x"},
    {0x11, "QSFP28 OR LATER (SFF-8665 et al)"},
    {0x12, "CXP2/CXP28 OR LATER"},
    {0x13, "CDFP Style 1/Style 2"},
    {0x14, "Shielded Mini Multilane HD 4X Fanout Cable"},
    {0x15, "Shielded Mini Multilane HD 8X Fanout Cable"},
    {0x16, "CDFP Style 3"},
    {0x17, "microQSFP"},
    {0x18, "QSFP-DD Double Density 8X Pluggable Transceiver (INF-8628)"},
};

// Extended compliance: code 0 adds nothing (no row, handled by the caller).
const Code kExtendedCompliance[] = {
    {0x01, "100G AOC (Active Optical Cable) or 25GAUI C2M AOC. Providing a worst BER of 5 x 10 ^ (-5)"},
    {0x02, "100GBASE-SR4 or 25GBASE-SR "},
    {0x03, "100GBASE-LR4 or 25GBASE-LR"},
    {0x04, "100GBASE-ER4 or 25GBASE-ER"},
    {0x05, "100GBASE-SR10"},
    {0x06, "100G CWDM4"},
    {0x07, " 100G PSM4 Parallel SMF "},
    {0x08, "100G ACC (Active Copper Cable) or 25GAUI C2M ACC. Providing a worst BER of 5 x 10 ^ (-5) "},
    {0x09, "Obsolete (assigned before 100G CWDM4 MSA required FEC)"},
    {0x0A, "Reserved"},
    {0x0B, "100GBASE-CR4 or 25GBASE-CR CA-L"},
    {0x0C, "25GBASE-CR CA-S"},
    {0x0D, "25GBASE-CR CA-N"},
    {0x0E, "Reserved"},
    {0x0F, "Reserved"},
    {0x10, "40GBASE-ER4"},
    {0x11, "4 x 10GBASE-SR"},
    {0x12, "40G PSM4 Parallel SMF"},
    {0x13, "G959.1 profile P1I1-2D1 (10709 MBd, 2km, 1310nm SM)"},
    {0x14, "G959.1 profile P1S1-2D2 (10709 MBd, 40km, 1550nm SM)"},
    {0x15, "G959.1 profile P1L1-2D2 (10709 MBd, 80km, 1550nm SM)"},
    {0x16, "10GBASE-T with SFI electrical interface"},
    {0x17, "100G CLR4"},
    {0x18, "100G AOC or 25GAUI C2M AOC. Providing a worst BER of 10^(-12) or below"},
    {0x19, "100G ACC or 25GAUI C2M ACC. Providing a worst BER of 10^(-12) or below"},
    {0x1A, "100GE-DWDM2 (DWDM transceiver using 2 wavelengths on a 1550nm DWDM grid with a reach up to 80km)"},
};

const Code kSfpConnectors[] = {
    {0x00, "UNKNOWN OR UNSPECIFIED"},
    {0x01, "SC"},
    {0x02, "FC STYLE 1 COPPER CONNECTOR"},
    {0x03, "FC STYLE 2 COPPER CONNECTOR"},
    {0x04, "BNC/TNC"},
    {0x05, "FC COAX HEADERS"},
    {0x06, "FIBERJACK"},
    {0x07, "LC (LUCENT CONNECTOR)"},
    {0x08, "MT-RJ (Mechanical Transfer - Registered Jack) "},
    {0x09, "MU (Multiple Optical) "},
    {0x0A, "SG"},
    {0x0B, "OPTICAL PIGTAIL"},
    {0x0C, "MPO 1x12 (Multifiber Parallel Optic) "},
    {0x0D, "MPO 1X16"},
    {0x21, "COPPER PIGTAIL", true},
    {0x22, "RJ45 (Registered Jack)", true},
    {0x23, "No separable connector "},
    {0x24, "MXC 2X16"},
};

const Code kSfpEncodings[] = {{0x00, "Unspecified"}, {0x01, "8B/10B"}, {0x06, "64B/66B"}};

const Code kQsfpConnectors[] = {
    {0x00, "Unknown"}, {0x01, "SC"},         {0x07, "LC"},         {0x08, "MT-RJ"},
    {0x09, "MU"},      {0x0A, "SG"},         {0x0B, "Optical Pigtail"}, {0x0C, "MPO"},
    {0x21, "Copper Pigtail", true},          {0x22, "RJ45"},       {0x23, "Fixed connector"},
};

const Code kQsfpPower[] = {{0x40, "2.0W"}, {0x80, "2.5W"}, {0xC0, "3.5W"},
                           {0x01, "4.0W"}, {0x02, "4.5W"}, {0x03, "5.0W"}};

const char *const kFarChannels[8] = {"Unspecified",  "4 Channels",   "2 Channels",   "1 Channel",
                                     "4x1 Breakout", "2x2 Breakout", "2x1 Breakout", "Undefined"};

const Code kTransmitters[] = {
    {0, "850nm VCSEL "},
    {1, "1310nm VCSEL "},
    {2, "1550nm VCSEL "},
    {3, "1310nm FP "},
    {4, "1310nm DFB "},
    {5, "1550nm DFB "},
    {6, "1310nm EML "},
    {7, "1550nm EML "},
    {8, "Others "},
    {9, "1490nm DFB "},
    {10, "Copper Unequalized ", true},
    {11, "Copper Passive Equalized ", true},
    {12, "Copper Near+Far End Limiting ", true},
    {13, "Copper Far End Limiting ", true},
    {14, "Copper Near End Limiting ", true},
    {15, "Copper Linear Active Equalizing ", true},
};

const Code kQsfpEncodings[] = {{0x00, "Unspecified"}, {0x01, "8B/10B"},          {0x02, "4B/5B"},
                               {0x03, "NRZ"},         {0x04, "SONET Scrambled"}, {0x05, "64B/66B"},
                               {0x06, "Manchester"}};

const Code kRevisions[] = {{0x00, "Unspecified"},    {0x01, "SFF-8436 <=4.8"}, {0x02, "SFF-8436 ~4.8"},
                           {0x03, "SFF-8636 <=1.3"}, {0x04, "SFF-8636 1.4"},   {0x05, "SFF-8636 1.5"},
                           {0x06, "SFF-8636 2.0"},   {0x07, "SFF-8636 2.5-2.7"}};

// Output amplitude by nibble (mV peak to peak), in the texts the report has
// always shown; other nibbles have no row.
const char *const kAmplitudes[4] = {"100-400", "300-600", "400-8800", "600-1200"};

using Bit = std::pair<int, const char *>;

class Decoder {
public:
    Decoder(CFunctionInfo *info, const u8 *image) : info_(info), b_(image) {}

    void Sfp();
    void Qsfp();

private:
    static std::string Other(u8 value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "OTHER(%02X)", value);
        return text;
    }
    static std::string Hex(u8 value)
    {
        char text[8];
        std::snprintf(text, sizeof(text), "%02X", value);
        return text;
    }
    template <size_t N> const Code *Find(const Code (&table)[N], u8 value) const
    {
        for (const Code &row : table)
            if (row.code == value)
                return &row;
        return nullptr;
    }
    // A code-table result: the row's text or the OTHER text of `value`.
    template <size_t N> std::string Lookup(const Code (&table)[N], u8 value) const
    {
        const Code *row = Find(table, value);
        return row ? row->text : Other(value);
    }
    // The texts of the listed bits of `byte` that are set, in list order.
    static std::string Bits(u8 byte, std::initializer_list<Bit> bits)
    {
        std::string text;
        for (const auto &[bit, name] : bits)
            if (byte & (1u << bit))
                text += name;
        return text;
    }
    std::string Raw(unsigned from, unsigned count) const { return std::string(b_ + from, b_ + from + count); }
    std::string VendorName(unsigned from) const
    {
        std::string text;
        for (unsigned i = from; i < from + 16; i++)
            if (b_[i] != 0x0D && b_[i] != 0x0B)
                text += static_cast<char>(b_[i]);
        return text;
    }
    std::string Oui(unsigned from) const { return Hex(b_[from]) + Hex(b_[from + 1]) + Hex(b_[from + 2]); }
    void Text(const char *name, const std::string &text) { info_->AddResult(name, text); }
    void Flag(const char *name, bool set) { info_->AddResult(name, static_cast<s32>(set ? 1 : 0)); }
    void Identity(unsigned name, unsigned oui, unsigned part, unsigned revision, unsigned revision_bytes,
                  unsigned serial, unsigned date)
    {
        Text("VENDOR NAME", VendorName(name));
        Text("VENDOR OUI", Oui(oui));
        Text("VENDOR PN", Raw(part, 16));
        Text("VENDOR REV", Raw(revision, revision_bytes));
        Text("VENDOR SN", Raw(serial, 16));
        Text("MANUFACTURED", Raw(date, 8));
        Text("TRANSCEIVER", Lookup(kIdentifiers, b_[0]));
    }
    void ExtendedCompliance(u8 code)
    {
        if (code)
            Text("EXT COMPLIANCE", Lookup(kExtendedCompliance, code));
    }
    void FiberLength(const char *name, u8 value, const char *saturated, unsigned scale, const char *unit = "")
    {
        if (!value)
            return;
        Text(name, value == 0xFF ? saturated : std::to_string(value * scale) + unit);
    }

    CFunctionInfo *info_;
    const u8 *b_;
    bool copper_ = false;
    bool cable_ = false;
};

void Decoder::Sfp()
{
    Identity(20, 37, 40, 56, 4, 68, 84);
    const Code *connector = Find(kSfpConnectors, b_[2]);
    Text("CONNECTOR", connector ? connector->text : Other(b_[2]));
    copper_ = connector && connector->copper;
    const u8 cable = b_[8] & 0x0C;
    cable_ = cable != 0;
    if (cable_) {
        std::string text;
        if (cable == 0x04) {
            text = Bits(b_[60], {{0, "PASSIVE - [SFF-8431(E)] "}, {1, "PASSIVE - [FC-PI-4(H)] "}});
            if (b_[60] & 0x3C) {
                char part[40];
                std::snprintf(part, sizeof(part), "PASSIVE - [SFF-8461(%X)]", b_[60]);
                text += part;
            }
        } else if (cable == 0x08) {
            text = Bits(b_[60], {{0, "ACTIVE - [SFF-8431(E)] "},
                                 {1, "ACTIVE - [FC-PI-4(H)] "},
                                 {2, "ACTIVE - [SFF-8431 Limiting] "},
                                 {3, "ACTIVE - [FC-PI-4 Limiting] "}});
        }
        Text("CABLE TECH", text);
    }
    if (b_[3] >= 16)
        Text("10G COMPLIANCE", Bits(b_[3], {{4, "10G-SR"}, {5, "10G-LR"}, {6, "10G-LRM"}, {7, "10G-ER"}}));
    if (b_[3] & 0x0F) {
        copper_ = copper_ || (b_[3] & 0x03);
        Text("INFINIBAND",
             Bits(b_[3], {{0, "1X Copper Passive"}, {1, "1X Copper Active"}, {2, "1X LX"}, {3, "1X SX"}}));
    }
    if (b_[6]) {
        copper_ = copper_ || (b_[6] & 0x08);
        Text("1G COMPLIANCE", Bits(b_[6], {{0, "1G-SX"},
                                           {1, "1G-LX"},
                                           {2, "1G-CX"},
                                           {3, "1G-T"},
                                           {4, "100-LX"},
                                           {5, "100-FX"},
                                           {6, "BX"},
                                           {7, "PX"}}));
    }
    ExtendedCompliance(b_[36]);
    if (b_[10])
        Text("FC COMPLIANCE", Bits(b_[10], {{0, "1G "},
                                            {2, "2G "},
                                            {4, "4G "},
                                            {6, "8G "},
                                            {7, "12G "},
                                            {5, "16G "},
                                            {3, "32G "},
                                            {1, "Unallocated "}}));
    if (b_[9])
        Text("FC COMPLIANCE", Bits(b_[9], {{0, "Single Mode "},
                                           {1, "Unallocated "},
                                           {2, "Multimode 50um "},
                                           {3, "Multimode 65.5um "},
                                           {4, "Video Coax "},
                                           {5, "Miniature Coax "},
                                           {6, "Twisted Pair "},
                                           {7, "Twin Axial Pair "}}));
    if (b_[7] >= 8)
        Text("FC LENGTH",
             Bits(b_[7], {{3, "Medium "}, {4, "Long "}, {5, "Intermediate "}, {6, "Short "}, {7, "Very Long "}}));
    if ((b_[7] & 0x07) || (b_[8] & 0xF0))
        Text("FC TECH", Bits(b_[8], {{4, "LL"}, {5, "SL"}, {6, "SN"}, {7, "EL"}}) +
                            Bits(b_[7], {{0, "EL"}, {1, "LC"}, {2, "SA"}}));
    if (b_[4] || b_[5])
        Text("ESCON/SONET", "(" + Hex(b_[4]) + ")(" + Hex(b_[5]) + ")");
    const unsigned wavelength = b_[60] * 256u + b_[61];
    if (!copper_ && !cable_ && wavelength)
        Text("WAVELENGTH", std::to_string(wavelength) + " nm");
    Text("ENCODING", Lookup(kSfpEncodings, b_[11]));
    if (b_[12] == 0xFF) {
        Text("BITRATE", std::to_string(b_[66] * 250) + " MBd");
    } else {
        const std::string nominal = std::to_string(b_[12] * 100);
        if (b_[67])
            Text("MIN BITRATE", nominal + " MBd -" + std::to_string(b_[67]) + " PERCENT");
        // The upper margin, printed with the same minus sign as the lower one.
        if (b_[66])
            Text("MAX BITRATE", nominal + " MBd -" + std::to_string(b_[66]) + " PERCENT");
    }
    FiberLength("SINGLE MODE FIBER LENGTH(KM)", b_[14], ">254", 1);
    FiberLength("SINGLE MODE FIBER LENGTH(M)", b_[15], ">25400", 100);
    FiberLength("OM1 FIBER LENGTH", b_[17], ">2.54 km", 10);
    FiberLength("OM2 FIBER LENGTH", b_[16], ">2.54 km", 10, " m");
    FiberLength("OM3 FIBER LENGTH", b_[19], ">2.54 km", 10);
    Text("POWER LEVEL", (b_[64] & 0x02) ? "2" : (b_[64] & 0x20) ? "3" : "1");
    if (const u8 status = b_[110]) {
        Text("TX DISABLE STATE", (status & 0x80) ? "TRUE" : "FALSE");
        Text("SOFT TX DISABLE SELECT", (status & 0x40) ? "TRUE" : "FALSE");
        Flag("SOFT RATE_SELECT SELECT", status & 0x08);
        Flag("SOFT RATE_SELECT STATE", status & 0x10);
        Flag("RS(1) STATE", status & 0x20);
        Flag("TX FAULT STATE", status & 0x04);
        Flag("RX_LOS STATE", status & 0x02);
    }
    if (copper_)
        FiberLength("COPPER LENGTH(M)", b_[18], ">254", 1);
    else
        FiberLength("OM4 FIBER LENGTH(M)", b_[18], ">2.54km", 10);
}

void Decoder::Qsfp()
{
    Identity(148, 165, 168, 184, 2, 196, 212);
    const u8 power = b_[129] & 0xC3;
    if (power) {
        const Code *row = Find(kQsfpPower, power);
        Text("HIGH POWER", row ? row->text : Other(b_[129]));
    }
    const Code *connector = Find(kQsfpConnectors, b_[130]);
    Text("CONNECTOR", connector ? connector->text : Other(b_[130]));
    copper_ = connector && connector->copper;
    if (b_[131]) {
        copper_ = copper_ || (b_[131] & 0x08);
        Text("40G COMPLIANCE", Bits(b_[131], {{0, "40G-XLPPI "},
                                              {1, "40G-LR4 "},
                                              {2, "40G-SR4 "},
                                              {3, "40G-CR4 "},
                                              {4, "10G-SR "},
                                              {5, "10G-LR "},
                                              {6, "10G-LRM "},
                                              {7, "[Extended] "}}));
    }
    ExtendedCompliance(b_[192]);
    if (b_[113]) {
        Text("NEAR CHANNELS", Bits(static_cast<u8>(~b_[113]), {{0, "1 "}, {1, "2 "}, {2, "3 "}, {3, "4 "}}));
        Text("FAR CHANNELS", kFarChannels[(b_[113] >> 4) & 7]);
    }
    if (b_[134]) {
        copper_ = copper_ || (b_[134] & 0x0C);
        Text("1G COMPLIANCE", Bits(b_[134], {{0, "1G-SX "}, {1, "1G-LX "}, {2, "1G-CX "}, {3, "1G-T "}}) +
                                  ((b_[134] & 0xF0) ? "Reserved " : ""));
    }
    if (b_[132])
        Text("SONET COMPLIANCE", Bits(b_[132], {{0, "OC48-SR "}, {1, "OC48-IR "}, {2, "OC48-LR "}, {3, "40G OTN "}}) +
                                     ((b_[132] & 0xF0) ? "Reserved " : ""));
    if (b_[138])
        Text("FIBER CHANNEL COMPLIANCE", Bits(b_[138], {{0, "1G "},
                                                        {2, "2G "},
                                                        {4, "4G "},
                                                        {6, "8G "},
                                                        {7, "12G "},
                                                        {5, "16G "},
                                                        {1, "Reserved "},
                                                        {3, "Reserved "}}));
    if (b_[135] >= 8)
        Text("FIBER CHANNEL COMPLIANCE",
             Bits(b_[135], {{3, "Medium "}, {4, "Long "}, {5, "Intermediate "}, {6, "Short "}, {7, "Very Long "}}));
    if ((b_[136] & 0xF0) || (b_[135] & 0x03))
        Text("FIBER CHANNEL TECHNOLOGY", Bits(b_[136], {{4, "LL "}, {5, "SL "}, {6, "SN "}, {7, "EL "}}) +
                                             Bits(b_[135], {{0, "EL "}, {1, "LC "}}));
    if (b_[137])
        Text("FIBER CHANNEL MEDIA", Bits(b_[137], {{0, "SM "},
                                                   {1, "OM3 "},
                                                   {2, "M5 "},
                                                   {3, "M6 "},
                                                   {4, "TV "},
                                                   {5, "MI "},
                                                   {6, "TP "},
                                                   {7, "TW "}}));
    const Code *transmitter = Find(kTransmitters, b_[147] >> 4);
    Text("TRANSMITTER TECHNOLOGY", transmitter->text);
    copper_ = copper_ || transmitter->copper;
    const u8 device = b_[147];
    Text("DEVICE TECHNOLOGY", std::string((device & 0x08) ? "[Active Wavelength Control] " : "") +
                                  ((device & 0x04) ? "[Cooled] " : "[Uncooled] ") +
                                  ((device & 0x02) ? "[APD Detector] " : "[Pin Detector] ") +
                                  ((device & 0x01) ? "[Tx Tunable] " : ""));
    if (!copper_) {
        const unsigned w = (b_[186] * 256u + b_[187]) / 20;
        const unsigned t = (b_[188] * 256u + b_[189]) / 200;
        Text("WAVELENGTH", std::to_string(static_cast<int>(w - t)) + "-" + std::to_string(w + t) + " nm");
    }
    Text("ENCODING", Lookup(kQsfpEncodings, b_[139]));
    if (b_[140])
        Text("BITRATE(MBd)", std::to_string(b_[140] == 0xFF ? b_[222] * 250 : b_[140] * 100));
    const std::pair<const char *, unsigned> lengths[] = {
        {"CABLE LENGTH(M)", b_[146]},  {"SM LENGTH(KM)", b_[142]}, {"OM1 LENGTH(M)", b_[145]},
        {"OM2 LENGTH(M)", b_[144]},    {"OM3 LENGTH(M)", b_[143] * 2u}};
    for (const auto &[name, value] : lengths)
        if (value)
            Text(name, std::to_string(value));
    Text("REVISION", Lookup(kRevisions, b_[1]));
    if (b_[193])
        Text("OPTION 1", Bits(b_[193], {{0, "[RX Out Amp] "}, {1, "[Rx Out Emp] "}, {2, "[Tx In Eq Fixed] "},
                                        {3, "[Tx In Eq Auto] "}}));
    if (b_[194])
        Text("OPTION 2", Bits(b_[194], {{0, "[Tx Sq] "},
                                        {1, "[Tx Sq Disable] "},
                                        {2, "[Rx Out Disable] "},
                                        {3, "[Rx Sq Disable] "},
                                        {4, "[Rx CDR LoL] "},
                                        {5, "[Tx CDR LoL] "},
                                        {6, "[Rx CDR On/Off] "},
                                        {7, "[Tx CDR On/Off] "}}));
    if (b_[195])
        Text("OPTION 3", Bits(b_[195], {{0, "[Reserved] "}, {1, "[Tx LoS] "}}) +
                             ((b_[195] & 0x04) ? "[Tx Sql for Pave] " : "[Tx Sql for OMA] ") +
                             Bits(b_[195], {{3, "[Tx_FAULT] "},
                                            {4, "[Tx_DISABLE] "},
                                            {5, "[RATE_SELECT] "},
                                            {6, "[Page 01] "},
                                            {7, "[Page 02] "}}));
    if (b_[86])
        for (int lane = 0; lane < 4; lane++)
            Flag(("TX" + std::to_string(lane + 1) + " DISABLE").c_str(), b_[86] & (1u << lane));
    for (const auto &[byte, side] : {std::pair<unsigned, const char *>{87, "RX"}, {88, "TX"}})
        if (b_[byte])
            for (int lane = 0; lane < 4; lane++)
                Text((side + std::to_string(lane + 1) + " RATE SELECT").c_str(),
                     Hex(static_cast<u8>(b_[byte] & (0x03u << (2 * lane)))));
    if (b_[98])
        Text("CDR ENABLED", Bits(b_[98], {{0, "[RX1] "},
                                          {1, "[RX2] "},
                                          {2, "[RX3] "},
                                          {3, "[RX4] "},
                                          {4, "[TX1] "},
                                          {5, "[TX2] "},
                                          {6, "[TX3] "},
                                          {7, "[TX4] "}}));
    // Amplitudes (bytes 238, 239) and emphases (236, 237), two lanes a byte.
    for (const auto &[byte, first] : {std::pair<unsigned, int>{238, 1}, {239, 3}}) {
        if (!b_[byte])
            continue;
        for (int half = 0; half < 2; half++) {
            const unsigned nibble = half ? b_[byte] & 0xF : b_[byte] >> 4;
            if (nibble < 4)
                Text(("RX" + std::to_string(first + half) + " OUTPUT AMPLITUDE CONTROL(mV(P-P)").c_str(),
                     kAmplitudes[nibble]);
        }
    }
    for (const auto &[byte, first] : {std::pair<unsigned, int>{236, 1}, {237, 3}}) {
        if (!b_[byte])
            continue;
        for (int half = 0; half < 2; half++) {
            const unsigned nibble = half ? b_[byte] & 0xF : b_[byte] >> 4;
            if (nibble < 8)
                Text(("RX" + std::to_string(first + half) + " OUTPUT EMPHASIS CONTROL").c_str(), std::to_string(nibble));
        }
    }
}

} // namespace

u32 CAdapter::GetModuleInfo(CFunctionInfo *info)
{
    const ADAPTER_HANDLE handle = adapterNode.AdapterHandle;
    u8 identifier = 0;
    if (ZelReadI2CEeprom8(handle, 0, &identifier) != ZEL_SUCCESS) {
        bool read = false;
        for (unsigned retry = 0; retry < kIdentifierRetries && !read; retry++) {
            read = ZelReadI2CEeprom8(handle, 0, &identifier) == ZEL_SUCCESS;
            ZelDelayMilliseconds(kRetryWaitMs);
        }
        if (!read)
            return ZEL_NOT_IMPLEMENTED;
    }
    const bool qsfp = identifier == 0x0C || identifier == 0x0D || identifier == 0x11;
    const unsigned bytes = qsfp ? kQsfpBytes : kSfpBytes;
    auto *image = static_cast<u8 *>(_ZelAllocateMemory(bytes, __FILE__, __LINE__));
    if (!image) {
        vexasend("Error allocating memory for I2C EEPROM\n", PRI_SILENT);
        return ZEL_NOT_IMPLEMENTED;
    }
    auto read = [&](unsigned offset, u8 *byte) {
        const STATUS_CODE status = ZelReadI2CEeprom8(handle, offset, byte);
        ZelDelayMilliseconds(kByteWaitMs);
        return status == ZEL_SUCCESS;
    };
    // A paged QSFP module shows the page it was left on at 128-255: the pass
    // reads page 00h, the control bytes 236-239 come from page 03h, and the
    // page is put back. A flat-memory module is read as it is.
    u8 page = 0;
    bool paged = false;
    bool ok = true;
    if (qsfp) {
        u8 status_byte = 0;
        ok = read(2, &status_byte) && read(kPageSelect, &page);
        paged = ok && !(status_byte & kFlatMemory);
        if (paged && page != 0)
            ZelWriteI2CEeprom8(handle, kPageSelect, 0);
    }
    for (unsigned offset = 0; ok && offset < bytes; offset++)
        ok = read(offset, &image[offset]);
    if (ok && paged) {
        ZelWriteI2CEeprom8(handle, kPageSelect, 3);
        for (unsigned offset = 236; ok && offset < 240; offset++)
            ok = read(offset, &image[offset]);
        ZelWriteI2CEeprom8(handle, kPageSelect, page);
        image[kPageSelect] = page;
    } else if (qsfp && !ok && paged && page != 0) {
        ZelWriteI2CEeprom8(handle, kPageSelect, page);
    }
    if (!ok) {
        vexasend("Error reading I2C EEPROM\n", PRI_SILENT);
        _ZelFreeMemory(image, __FILE__, __LINE__);
        return ZEL_NOT_IMPLEMENTED;
    }
    Decoder decoder(info, image);
    if (qsfp)
        decoder.Qsfp();
    else
        decoder.Sfp();
    _ZelFreeMemory(image, __FILE__, __LINE__);
    return ZEL_SUCCESS;
}
