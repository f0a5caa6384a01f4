// The OKL PHY's PCIe link operations over LCB register space 0 and the
// adapter's configuration space.
#include "pcie_link_okl.h"

#include "adapter.h"
#include "pcie_link_ondel.h"

namespace {

// Link-control-block registers (space 0).
constexpr u32 kLinkCapabilities = 0x04C, kAspmControl = 0x050, kEqualisation = 0x070, kGen4Equalisation = 0x41C;
constexpr u32 kCrcErrors = 0x620, kRxDetect = 0x624, kReceivers = 0x658, kAckTimer = 0x940, kReplayTimer = 0x988;
constexpr u32 kFramingErrors = 0x99C, kLinkNumber = 0xA68, kWidth = 0xAB8, kLeakyBucket = 0xB58;
constexpr u32 kLeakyBucketStatus = 0xB68, kLtssmErrors = 0xB8C;
// The adapter's configuration space: AER status registers.
constexpr u32 kUncorrectable = 0x104, kCorrectable = 0x110;

constexpr u32 kCountingDisabled = 0x80000000u, kTriggerBits = 7u << 24, kThresholdBits = 7u << 28;
const char *const kGenerations[3] = {"GEN2", "GEN3", "GEN4"};

using pcie_lcb::AppendTexts;
using pcie_lcb::BitText;

const BitText kUncorrectableTexts[] = {
    {4, "DATA-LINK-PROTOCOL-ERROR"}, {5, "SURPRISE-DOWN-ERROR"},       {12, "POISONED-TLP-RECEIVED"},
    {13, "FLOW-CONTROL-PROTOCOL-ERROR"}, {14, "COMPLETION-TIMEOUT"},   {15, "COMPLETER-ABORT"},
    {16, "UNEXPECTED-COMPLETION"},   {17, "RECEIVER-OVERFLOW"},         {18, "MALFORMED-TLP"},
    {19, "ECRC-ERROR"},              {20, "UNSUPPORTED-REQUEST-ERROR"},
};

const BitText kCorrectableTexts[] = {
    {0, "RECEIVER-ERROR"},       {6, "BAD-TLP"},               {7, "BAD-DLLP"},
    {8, "REPLAY-NUM-ROLLOVER"},  {12, "REPLAY-TIMER-TIMEOUT"}, {13, "ADVISORY-NON-FATAL-ERROR"},
};

// Framing errors from bit 16 up.
const char *const kFramingNames[10] = {"DW1_ERR",     "PAD_ERR",     "IDL_ERR",         "GAP_STP_ERR",
                                       "GAP_SDP_ERR", "STP_FRQ_ERR", "SDP_FRQ_ERR",     "ILL_STP_END_ERR",
                                       "DUMP_IN_TLP_ERR", "DUMP_IN-DLLP_ERR"};

// The numbers first + i (i < count) of the set bits, offset by base.
void AppendBits(u32 word, u32 first, u32 count, int base, std::list<int> &out)
{
    for (u32 i = 0; i < count; i++) {
        if (word & (1u << (first + i)))
            out.push_back(base + (int)i);
    }
}

void AppendNames(u32 word, u32 first, const char *const *names, u32 count, std::list<std::string> &out)
{
    for (u32 i = 0; i < count; i++) {
        if (word & (1u << (first + i)))
            out.push_back(names[i]);
    }
}

} // namespace

u32 PCIeLinkOKL::Read(u32 address, u32 &value)
{
    return GetCurrentAdapter()->ExecutePCIeLCB(address, value, PCIE_LCB_READ, E_REGISTER_SPACE_PCIE_LCB(0));
}

u32 PCIeLinkOKL::Write(u32 address, u32 value)
{
    return GetCurrentAdapter()->ExecutePCIeLCB(address, value, PCIE_LCB_WRITE, E_REGISTER_SPACE_PCIE_LCB(0));
}

u32 PCIeLinkOKL::Modify(u32 address, const WordChange &change)
{
    u32 word = 0;
    const u32 status = Read(address, word);
    return status != 0 ? status : Write(address, change(word));
}

template <typename Fill> u32 PCIeLinkOKL::ReadThen(u32 address, Fill fill)
{
    u32 word = 0;
    const u32 status = Read(address, word);
    if (status == 0)
        fill(word);
    return status;
}

u32 PCIeLinkOKL::GetLinkNumber(int &linkNumber)
{
    return ReadThen(kLinkNumber, [&](u32 word) { linkNumber = (int)((word >> 6) & 0xFF); });
}

u32 PCIeLinkOKL::GetLinkACKTimer(float &timer)
{
    return ReadThen(kAckTimer, [&](u32 word) { timer = (float)((word >> 11) & 0x1F); });
}

u32 PCIeLinkOKL::GetCRCError(int &count)
{
    return ReadThen(kCrcErrors, [&](u32 word) { count = (int)(word & 0x7FFF); });
}

u32 PCIeLinkOKL::ClearCRCError()
{
    return Write(kCrcErrors, 0xFFFF);
}

u32 PCIeLinkOKL::GetRecoveryRXDetectStatus(u16 &status)
{
    return ReadThen(kRxDetect, [&](u32 word) { status = (u16)((word >> 16) & 0x7FFF); });
}

u32 PCIeLinkOKL::ClearRecoveryRXDetectStatus()
{
    return Write(kRxDetect, 0xFFFF0000u);
}

u32 PCIeLinkOKL::GetAERUncorrectableErrorInfo(std::list<std::string> &errors)
{
    u32 word = 0;
    const u32 status = GetCurrentAdapter()->ReadPCIe(kUncorrectable, &word);
    if (status == 0)
        AppendTexts(word, kUncorrectableTexts, errors);
    return status;
}

u32 PCIeLinkOKL::GetAERCorrectableErrorInfo(std::list<std::string> &errors)
{
    u32 word = 0;
    const u32 status = GetCurrentAdapter()->ReadPCIe(kCorrectable, &word);
    if (status == 0)
        AppendTexts(word, kCorrectableTexts, errors);
    return status;
}

u32 PCIeLinkOKL::ClearAERErrors()
{
    const u32 status = GetCurrentAdapter()->WritePCIe(kCorrectable, 0xFFFFFFFFu);
    return status != 0 ? status : GetCurrentAdapter()->WritePCIe(kUncorrectable, 0xFFFFFFFFu);
}

u32 PCIeLinkOKL::ClearPhyLogicErrors()
{
    const u32 status = Write(kLtssmErrors, 0xFFFFFFFFu);
    return status != 0 ? status : Modify(kFramingErrors, [](u32 word) { return word | 0xFFFF0000u; });
}

u32 PCIeLinkOKL::GetReplayTimer(float &timer)
{
    return ReadThen(kReplayTimer, [&](u32 word) { timer = (float)(word & 0x3F); });
}

u32 PCIeLinkOKL::GetLaneReverseStatus(bool &reversed)
{
    u32 word = 0;
    const u32 status = Read(kLinkNumber, word);
    reversed = status == 0 && (word & 0x4) != 0; // written whatever the read gave
    return status;
}

u32 PCIeLinkOKL::GetLinkCapability(u32 &capability)
{
    return ReadThen(kLinkCapabilities, [&](u32 word) { capability = word; });
}

u32 PCIeLinkOKL::GetRetimerDetection(int &retimers)
{
    return ReadThen(kEqualisation, [&](u32 word) { retimers = (word & (1u << 23)) ? 2 : (word & (1u << 22)) ? 1 : 0; });
}

u32 PCIeLinkOKL::GetReceiversDetected(std::list<int> &lanes)
{
    return ReadThen(kReceivers, [&](u32 word) { AppendBits(word, 0, 16, 0, lanes); });
}

u32 PCIeLinkOKL::GetGen3PhasesCompletionInfo(std::list<int> &phases)
{
    return ReadThen(kEqualisation, [&](u32 word) { AppendBits(word, 17, 4, 0, phases); });
}

u32 PCIeLinkOKL::GetGen4PhasesCompletionInfo(std::list<int> &phases)
{
    return ReadThen(kGen4Equalisation, [&](u32 word) { AppendBits(word, 0, 4, 0, phases); });
}

u32 PCIeLinkOKL::GetLTSSMErrorInfo(std::list<std::string> &errors)
{
    return ReadThen(kLtssmErrors, [&](u32 word) { AppendNames(word, 0, kPCIeLtssmErrorNames, 30, errors); });
}

u32 PCIeLinkOKL::GetFramingErrorInfo(std::list<std::string> &errors)
{
    return ReadThen(kFramingErrors, [&](u32 word) { AppendNames(word, 16, kFramingNames, 10, errors); });
}

u32 PCIeLinkOKL::SetPCIeLinkWidth(u32 width)
{
    u32 status = RootOffers(0, width);
    if (status != 0)
        return status;
    u32 word = 0;
    if ((status = Read(kWidth, word)) != 0)
        return status;
    if (width != 1 && width != 4 && width != 8 && width != 16)
        return 1;
    if ((status = Write(kWidth, (word & ~0x7Eu) | (width << 1) | 0x80u)) != 0)
        return status;
    return Modify(kWidth, [](u32 value) { return value | 0x01u; });
}

u32 PCIeLinkOKL::SetPCIeLinkASPMState(std::string state)
{
    return SetAspmBothEnds(state, [this](const WordChange &change) { return Modify(kAspmControl, change); });
}

u32 PCIeLinkOKL::SetLBErrCountStatus(bool enable)
{
    return Modify(kLeakyBucket, [&](u32 word) { return enable ? word & ~kCountingDisabled : word | kCountingDisabled; });
}

u32 PCIeLinkOKL::GetLBErrCountStatus(bool &enabled)
{
    return ReadThen(kLeakyBucket, [&](u32 word) { enabled = (word & kCountingDisabled) == 0; });
}

u32 PCIeLinkOKL::SetLeakyBucketTrigger(std::list<std::string> speeds)
{
    u32 word = 0;
    const u32 status = Read(kLeakyBucketStatus, word);
    if (status != 0)
        return status;
    word &= ~kTriggerBits;
    for (const std::string &speed : speeds) {
        if (speed == "NONE") {
            word &= ~kTriggerBits;
            break;
        }
        u32 index = 0;
        while (index < 3 && speed != kGenerations[index])
            index++;
        if (index == 3)
            return 1;
        word |= 1u << (24 + index);
    }
    return Write(kLeakyBucketStatus, word);
}

u32 PCIeLinkOKL::GetLBStatus(std::list<std::string> &triggers, std::list<std::string> &thresholds)
{
    return ReadThen(kLeakyBucketStatus, [&](u32 word) {
        AppendNames(word, 24, kGenerations, 3, triggers);
        AppendNames(word, 28, kGenerations, 3, thresholds);
    });
}

u32 PCIeLinkOKL::ClearLeakyBucketThresholdStatus()
{
    return Modify(kLeakyBucketStatus, [](u32 word) { return word & ~kThresholdBits; });
}
