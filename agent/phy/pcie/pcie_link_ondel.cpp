// The Ondel PHY's PCIe link operations over the link-control-block window.
#include "pcie_link_ondel.h"

#include "adapter.h"

namespace {

// Link-control-block registers.
constexpr u32 kLinkCapabilities = 0x304C, kAspmControl = 0x3050, kEqualisation = 0x3070;
constexpr u32 kUncorrectable = 0x3104, kCorrectable = 0x3110, kCrcErrors = 0x3320, kRxDetect = 0x3324;
constexpr u32 kAckTimer = 0x3940, kReplayTimer = 0x3988, kLinkNumber = 0x7068, kWidth = 0x70B8;
constexpr u32 kLeakyBucket = 0x7148, kReceivers = 0x7168, kLtssmErrors = 0x7180, kFirstLtssmError = 0x7184;
constexpr u32 kFramingErrors = 0x71EC;

using pcie_lcb::AppendTexts;
using pcie_lcb::BitText;

const BitText kUncorrectableTexts[] = {
    {4, "DATA-LINK-PROTOCOL-ERROR"},    {5, "SURPRISE-LINK-DOWN-ERROR"},      {12, "POISONED-TLP-ERROR"},
    {13, "FLOW-CONTROL-ERROR"},         {14, "COMPLETION-TIMEOUT-ERROR"},     {15, "COMPLETER-ABORT-ERROR"},
    {16, "UNEXPECTED-COMPLETION-ERROR"}, {17, "RECEIVER-OVERFLOW-ERROR"},     {18, "MALFORMED-TLP-ERROR"},
    {19, "ECRC-CHECK-ERROR"},           {20, "UNSUPPORTED-REQUEST-ERROR"},    {21, "ACS-VIOLATION-ERROR"},
    {22, "UNCORRECTABLE-INTERNAL-ERROR"}, {23, "MC-BLOCKED-TLP-ERROR"},       {24, "ATOMIC-EGRESS-BLOCKED-ERROR"},
};

const BitText kCorrectableTexts[] = {
    {0, "RECEIVER-ERROR"},          {6, "BAD-TLP-ERROR"},
    {7, "BAD-DLLP-ERROR"},          {8, "REPLAY-NUM-ROLLOVER-ERROR"},
    {12, "REPLAY-TIMER-TIMEOUT-ERROR"}, {13, "ADVISORY-NON-FATAL-ERROR-ERROR"},
    {14, "CORRECTABLE-INTERNAL-ERROR"}, {15, "HEADER-LOG-OVERFLOW-ERROR"},
};

// The names of the set bits, the first error between asterisks.
void AppendMarked(u32 word, u32 first, const char *const *names, u32 count, std::list<std::string> &errors)
{
    for (u32 bit = 0; bit < count; bit++) {
        if (!(word & (1u << bit)))
            continue;
        errors.push_back(bit == first ? std::string("*") + names[bit] + "*" : std::string(names[bit]));
    }
}

} // namespace

const char *const kPCIeFramingErrorNames[12] = {"RDOK",  "SDP2",   "STP2",   "EDS",    "BK1FE",  "BKFE",
                                                "SDSFE", "ITKNTL", "ITKNDL", "ITKNLI", "ITKNL0", "FCRC"};

const char *const kPCIeLtssmErrorNames[30] = {
    "SPEEDCHANGEFAIL",    "PARTIAL_RCVRDET",   "POLACT_NOTS",       "POLCFG_NOTS",        "CFGLNKWDST_TO",
    "CFGLNKWDAC_TO",      "CFGLNNUMWT_TO",     "CFGLNNUMAC_TO",     "CFGCMPLT_TO",        "CFGIDLE_TO",
    "UPL12RCVEIOS_TO",    "RECRCVRLCKDOWN_TO", "RECRCVRLCKBW_TO",   "RECSPDIDLWTEI_TO",   "RECSPDEXITEIEX_TO",
    "RECRCVRCFGDOWN_TO",  "RECRCVRCFGSPDOWN_TO", "RECIDLEDOWN_TO",  "DISWTEIOS_TO",       "LBMSTENTRY_TO",
    "UNEXPECTEDEI",       "RXL0SFTS_TO",       "RECRCVRLCKNOTALLTS", "RECRCVRLCKWIDTH",   "EQPH0_TO",
    "EQPH1_TO",           "EQSEVASYNC_TO",     "EQSEVA_TO",         "EQMEVALCK_TO",       "EQMEVAL_TO",
};

u32 PCIeLinkOndel::Read(u32 address, u32 &value)
{
    return GetCurrentAdapter()->ExecutePCIeLCB(address, value, PCIE_LCB_READ);
}

u32 PCIeLinkOndel::Write(u32 address, u32 value)
{
    return GetCurrentAdapter()->ExecutePCIeLCB(address, value, PCIE_LCB_WRITE);
}

template <typename Change> u32 PCIeLinkOndel::Modify(u32 address, Change change)
{
    u32 word = 0;
    const u32 status = Read(address, word);
    return status != 0 ? status : Write(address, change(word));
}

// Reads a register and hands a field of it to the output on success.
#define ONDEL_FIELD(name, type, address, expression)                                                                   \
    u32 PCIeLinkOndel::name(type &out)                                                                                 \
    {                                                                                                                  \
        u32 word = 0;                                                                                                  \
        const u32 status = Read(address, word);                                                                        \
        if (status == 0)                                                                                               \
            out = expression;                                                                                          \
        return status;                                                                                                 \
    }

ONDEL_FIELD(GetLinkNumber, int, kLinkNumber, (int)((word >> 5) & 0xFF))
ONDEL_FIELD(GetLinkACKTimer, float, kAckTimer, (float)((word >> 11) & 0x1F))
ONDEL_FIELD(GetCRCError, int, kCrcErrors, (int)(word & 0x7FFF))
ONDEL_FIELD(GetRecoveryRXDetectStatus, u16, kRxDetect, (u16)((word >> 16) & 0x7FFF))
ONDEL_FIELD(GetLaneReverseStatus, bool, kLinkNumber, (word & 0x4) != 0)
ONDEL_FIELD(GetLinkCapability, u32, kLinkCapabilities, word)
ONDEL_FIELD(GetLBErrCountStatus, bool, kLeakyBucket, (word & 0x80000000u) == 0)

#undef ONDEL_FIELD

u32 PCIeLinkOndel::ClearCRCError()
{
    return Write(kCrcErrors, 0xFFFF);
}

u32 PCIeLinkOndel::ClearRecoveryRXDetectStatus()
{
    return Write(kRxDetect, 0xFFFF0000u);
}

u32 PCIeLinkOndel::GetAERUncorrectableErrorInfo(std::list<std::string> &errors)
{
    u32 word = 0;
    const u32 status = Read(kUncorrectable, word);
    if (status == 0)
        AppendTexts(word, kUncorrectableTexts, errors);
    return status;
}

u32 PCIeLinkOndel::GetAERCorrectableErrorInfo(std::list<std::string> &errors)
{
    u32 word = 0;
    const u32 status = Read(kCorrectable, word);
    if (status == 0)
        AppendTexts(word, kCorrectableTexts, errors);
    return status;
}

u32 PCIeLinkOndel::ClearAERErrors()
{
    const u32 status = Write(kCorrectable, 0xFFFFFFFFu);
    return status != 0 ? status : Write(kUncorrectable, 0xFFFFFFFFu);
}

u32 PCIeLinkOndel::ClearPhyLogicErrors()
{
    const u32 status = Write(kLtssmErrors, 0xFFFFFFFFu);
    return status != 0 ? status : Write(kFramingErrors, 0xFFFFFFFFu);
}

u32 PCIeLinkOndel::GetReplayTimer(float &timer)
{
    u32 word = 0;
    const u32 status = Read(kReplayTimer, word);
    timer = status == 0 ? (float)(word & 0x3F) : 0.0f; // written whatever the read gave
    return status;
}

u32 PCIeLinkOndel::GetReceiversDetected(std::list<int> &lanes)
{
    u32 word = 0;
    const u32 status = Read(kReceivers, word);
    if (status != 0)
        return status;
    for (int lane = 0; lane < 8; lane++) {
        if (word & (1u << lane))
            lanes.push_back(lane);
    }
    return 0;
}

u32 PCIeLinkOndel::GetGen3PhasesCompletionInfo(std::list<int> &phases)
{
    u32 word = 0;
    const u32 status = Read(kEqualisation, word);
    if (status != 0)
        return status;
    for (int k = 1; k <= 4; k++) {
        if (word & (1u << (16 + k)))
            phases.push_back(k - 1);
    }
    return 0;
}

u32 PCIeLinkOndel::GetLTSSMErrorInfo(std::list<std::string> &errors)
{
    u32 first = 0, word = 0;
    u32 status = Read(kFirstLtssmError, first);
    if (status != 0 || (status = Read(kLtssmErrors, word)) != 0)
        return status;
    AppendMarked(word, first >> 27, kPCIeLtssmErrorNames, 30, errors);
    return 0;
}

u32 PCIeLinkOndel::GetFramingErrorInfo(std::list<std::string> &errors)
{
    u32 word = 0;
    const u32 status = Read(kFramingErrors, word);
    if (status == 0)
        AppendMarked(word, (word >> 27) & 0xF, kPCIeFramingErrorNames, 12, errors);
    return status;
}

u32 PCIeLinkOndel::SetPCIeLinkASPMState(std::string state)
{
    return SetAspmBothEnds(state, [this](const WordChange &change) { return Modify(kAspmControl, change); });
}

u32 PCIeLinkOndel::SetPCIeLinkWidth(u32 width)
{
    // Only these widths can be set; refusing before the override bit is
    // touched leaves the core as it was.
    if (width != 1 && width != 4 && width != 8)
        return 1;
    u32 status = Modify(kWidth, [](u32 word) { return word | 0x80u; });
    if (status == 0)
        status = Modify(kWidth, [&](u32 word) { return (word & ~0x7Eu) | (width << 1); });
    if (status == 0)
        status = Modify(kWidth, [](u32 word) { return word | 0x01u; });
    if (status == 0)
        status = Modify(kWidth, [](u32 word) { return word & ~0x80u; });
    return status;
}

u32 PCIeLinkOndel::SetLBErrCountStatus(bool enable)
{
    return Modify(kLeakyBucket, [&](u32 word) { return enable ? word & ~0x80000000u : word | 0x80000000u; });
}
