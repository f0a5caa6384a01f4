// The SFF code tables of the register explorer: module identifier,
// connector, serial encoding (both numberings) and extended compliance code,
// each a table of texts with the text of the codes it does not list.
#include <iterator>

#include "register_explorer.h"

namespace {

// One row of a lookup table. The code is stored beside its text, so a table may leave gaps in its
// numbering. The text points at a string literal, which lives as long as the program, so a pointer
// taken from a row stays valid after the search.
struct CodeText {
    u16 code;
    const char *text;
};

// Rows are found by their code, not by position: 13 and 17 give the two QSFP texts. The list has
// no gaps from 0 to 30, and GetTransceiverInfo words the codes above that.
const CodeText kIdentifiers[] = {
    {0, "Unknown/Unspecified"},
    {1, "GBIC"},
    {2, "Module/connector soldered to motherboard (using SFF-8472)"},
    {3, "SFP/SFP+/SFP28"},
    {4, "30 PIN XBI"},
    {5, "XENPAK"},
    {6, "XFP"},
    {7, "XFF"},
    {8, "XFP-E"},
    {9, "XPAK"},
    {10, "X2"},
    {11, "DWDM-SFP/SFP+ (Not using SFF-8472)"},
    {12, "QSFP (INF-8438)"},
    {13, "QSFP+ or later (SFF-8436, SFF-8635, SFF-8665, SFF-8685 et al)"},
    {14, "CXP or later"},
    {15, "Shielded Mini Multilane HD 4X"},
    {16, "Shielded Mini Multilane HD 8x"},
    {17, "QSFP28 or later (SFF-8665 et al)"},
    {18, "CXP2/CXP28 or later"},
    {19, "CDFP (Style 1/Style 2)"},
    {20, "Shielded Mini Multilane HD 4X Fanout Cable"},
    {21, "Shielded Mini Multilane HD 8X Fanout Cable"},
    {22, "CDFP (Style 3)"},
    {23, "microQSFP"},
    {24, "QSFP-DD Double Density 8X Pluggable Transceiver (INF-8628)"},
    {25, "OSFP 8X Pluggable Transceiver"},
    {26, "SFP-DD Double Density 2X Pluggable Transceiver"},
    {27, "DSFP Dual Small Form Factor Pluggable Transceiver"},
    {28, "x4 MiniLink/OcuLink"},
    {29, "x8 MiniLink"},
    {30, "QSFP+ or later with CMIS (Common Management Interface Specification)"},
};

// Codes run from 0 to 13 and go on at 0x20, so 14 to 31 have no row and come out as reserved with
// their number. The second block is written in hexadecimal: 0x22 is code 34.
const CodeText kConnectors[] = {
    {0, "Unknown/Unspecified"},
    {1, "SC (Subscriber Connector)"},
    {2, "Fibre Channe; Style 1 copper connector"},
    {3, "Fibre Channe; Style 2 copper connector"},
    {4, "BNC/TNC (Bayonet/Threaded Neill-Concelman)"},
    {5, "Fibre Channel coac headers"},
    {6, "Fiber Jack"},
    {7, "LC (Lucent Connector)"},
    {8, "MT-RJ (Mechanical Transfer- Registered Jack)"},
    {9, "MU (Multiple Optical)"},
    {10, "SG"},
    {11, "Optical Pigtail"},
    {12, "MPO 1x12 (Multifiber Parallel Optic)"},
    {13, "MPO 2x16"},
    {0x20, "HSSDC II (High Speed Serial Data Connector)"},
    {0x21, "Copper Pigtail"},
    {0x22, "RJ45 (Registered Jack)"},
    {0x23, "No separable Connector"},
    {0x24, "MXC 2x16"},
    {0x25, "CS Optical Connector"},
    {0x26, "Mini CS Optical Connector"},
    {0x27, "MPO 2x12"},
    {0x28, "MPO 1x16"},
};

// Codes 4 to 6 differ between the two numberings; the others are shared.
const char *const kEncodingsSff8472[] = {"Unspecified", "8B/10B",          "4B/5B",   "NRZ", "Manchester",
                                         "SONET Scrambled", "64B/66B", "256B/257B (transcoded FEC-enabled data)",
                                         "PAM4"};
// Indexed directly by the code, so the position of each text is its meaning: code 4 is "SONET
// Scrambled" here and "Manchester" in the table above. Both tables must keep the same number of
// entries, because GetEncodingInfo checks the code against the length of the other one only.
const char *const kEncodingsSff8636[] = {"Unspecified", "8B/10B",  "4B/5B",      "NRZ", "SONET Scrambled",
                                         "64B/66B",     "Manchester", "256B/257B (transcoded FEC-enabled data)",
                                         "PAM4"};

// Sparse list: 10, 14, 15, 40 to 47, 52 to 63, 71 to 79 and everything above 85 have no row and
// are answered with "Reserved". The texts go to the caller unchanged, leading and trailing blanks
// included, so an edit here shows up in the reports.
const CodeText kExtendedCompliance[] = {
    {0, "Unspecified"},
    {1, "100G AOC (Active Optical Cable) or 25GAUI C2M AOC. Providing a worst BER of 5 x 10 ^ (-5)"},
    {2, "100GBASE-SR4 or 25GBASE-SR "},
    {3, "100GBASE-LR4 or 25GBASE-LR"},
    {4, "100GBASE-ER4 or 25GBASE-ER"},
    {5, "100GBASE-SR10"},
    {6, "100G CWDM4"},
    {7, " 100G PSM4 Parallel SMF "},
    {8, "100G ACC (Active Copper Cable) or 25GAUI C2M ACC. Providing a worst BER of 5 x 10 ^ (-5) "},
    {9, "Obsolete (assigned before 100G CWDM4 MSA required FEC)"},
    {11, "100GBASE-CR4 or 25GBASE-CR CA-25G-L"},
    {12, "25GBASE-CR CA-25G-S"},
    {13, "25GBASE-CR CA-25G-N"},
    {16, "40GBASE-ER4"},
    {17, "4 x 10GBASE-SR"},
    {18, "40G PSM4 Parallel SMF"},
    {19, "G959.1 profile P1I1-2D1 (10709 MBd, 2km, 1310nm SM)"},
    {20, "G959.1 profile P1S1-2D2 (10709 MBd, 40km, 1550nm SM)"},
    {21, "G959.1 profile P1L1-2D2 (10709 MBd, 80km, 1550nm SM)"},
    {22, "10GBASE-T with SFI electrical interface"},
    {23, "100G CLR4"},
    {24, "100G AOC or 25GAUI C2M AOC. Providing a worst BER of 10^(-12) or below"},
    {25, "100G ACC or 25GAUI C2M ACC. Providing a worst BER of 10^(-12) or below"},
    {26, "100GE-DWDM2 (DWDM transceiver using 2 wavelengths on a 1550nm DWDM grid with a reach up to 80km)"},
    {27, "100G 1550nm WDM (4 wavelengths)"},
    {28, "10GBASE-T Short Reach (30 meters)"},
    {29, "5GBASE-T"},
    {30, "2.5GBASE-T"},
    {31, "40G SWDM4"},
    {32, "100G SWDM4"},
    {33, "100G PAM4 BiDi"},
    {34, "4WDM-10 MSA (10km version of 100G CWDM4 with same RS(528, 514) FEC in host system"},
    {35, "4WDM-20 MSA (20km version of 100GBASE-LR4 with same RS(528, 514) FEC in host system"},
    {36, "4WDM-40 MSA (40km reach with APD receiver and RS(528, 514) FEC in host system"},
    {37, "100GBASE-DR, with CAUI-4 without FEC"},
    {38, "100G-FR, with CAUI-4 without FEC"},
    {39, "100G-LR, with CAUI-4 without FEC"},
    {48, "Active Copper Cable with 50GAUI, 100GAUI-2 or 200GAUI-4 C2M. Providing a worst BER of 10^(-6) or below"},
    {49, "Active Optical Cable with 50GAUI, 100GAUI-2 or 200GAUI-4 C2M. Providing a worst BER of 10^(-6) or below"},
    {50, "Active Copper Cable with 50GAUI, 100GAUI-2 or 200GAUI-4 C2M. Providing a worst BER of 2.6 x 10^(-4) for "
         "ACC, 10^(-5) for AUI, or below"},
    {51, "Active Optical Cable with 50GAUI, 100GAUI-2 or 200GAUI-4 C2M. Providing a worst BER of 2.6 x 10^(-4) for "
         "AOC, 10^(-5) for AUI, or below"},
    {64, "50GBASE-CR, 100GBASE-CR2, or 200GBASE-CR4"},
    {65, "50GBASE-SR, 100GBASE-SR2, or 200GBASE-SR4"},
    {66, "50GBASE-FR or 200GBASE-DR4"},
    {67, "200GBASE-FR4"},
    {68, "200G 1550nm PSM4"},
    {69, "50GBASE-LR"},
    {70, "200GBASE-LR4"},
    {80, "64GFC EA"},
    {81, "64GFC SW"},
    {82, "64GFC LW"},
    {83, "128GFC EA"},
    {84, "128GFC SW"},
    {85, "128GFC LW"},
};

// Both ends are inclusive, so the range is the upper half of a byte. Only connectors and
// identifiers use it.
constexpr u16 kVendorFirst = 128, kVendorLast = 255;

// The array is taken by reference so that its length N is deduced and a new row needs no count to
// be updated. The result is the literal of the matching row, or null when no row has the code;
// callers must test for null before they assign it to a string.
template <size_t N> const char *Find(const CodeText (&table)[N], u16 code)
{
    // A plain scan from the top: rows need not be sorted, and if a code were listed twice the
    // first row would win.
    for (const CodeText &row : table) {
        if (row.code == code)
            return row.text;
    }
    // Null leaves the wording to the caller, since each table has its own text for unlisted codes.
    return nullptr;
}

// The upper bound matters because codes are 16 bits wide: 200 is vendor specific, while 300 is not
// and falls through to the reserved text.
bool VendorSpecific(u16 code) { return code >= kVendorFirst && code <= kVendorLast; }

} // namespace

// This table has no vendor range: code 200 gives "Reserved", just as the gap at 10 does. The
// status is 0 for unlisted codes too, so a caller can recognise them by the text only.
u32 RegisterExplorer::GetExtendedComplianceCode(u16 code, std::string &text)
{
    const char *found = Find(kExtendedCompliance, code);
    // The null result has to be replaced before the assignment, because a std::string cannot be
    // built from a null pointer.
    text = found ? found : "Reserved";
    return 0;
}

u32 RegisterExplorer::GetConnectorType(u16 code, std::string &text)
{
    // The table is asked first, so a row added in the vendor range would take precedence over the
    // general text. Traced: 0x22 gives the RJ45 text, 200 gives "Vendor Specific" and 14 gives
    // "RESERVED (14)".
    if (const char *found = Find(kConnectors, code))
        text = found;
    else if (VendorSpecific(code))
        text = "Vendor Specific";
    else
        text = "RESERVED (" + std::to_string(code) + ")";
    return 0;
}

u32 RegisterExplorer::GetTransceiverInfo(u16 code, std::string &text)
{
    // Same order as for connectors, but the reserved text carries no number: 31 gives "RESERVED"
    // and 128 gives "Vendor Specific".
    if (const char *found = Find(kIdentifiers, code))
        text = found;
    else
        text = VendorSpecific(code) ? "Vendor Specific" : "RESERVED";
    return 0;
}

u32 RegisterExplorer::GetEncodingInfo(bool sff8472, u16 code, std::string &text)
{
    // The flag matters for codes 4 to 6 only. Code 5 reads "SONET Scrambled" with sff8472 set and
    // "64B/66B" without it.
    const char *const *table = sff8472 ? kEncodingsSff8472 : kEncodingsSff8636;
    // The range check must come before the indexing, as these tables hold no codes to compare.
    // Codes 0 to 8 are in range; 9 and above give "RESERVED".
    text = code < std::size(kEncodingsSff8472) ? table[code] : "RESERVED";
    return 0;
}
