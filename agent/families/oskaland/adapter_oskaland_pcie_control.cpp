// Adapter_Oskaland's PCIe link control: retrain, target speed, width and
// ASPM state, the leaky-bucket error count and the error clears, with the
// access words ("A:HOST" only) each command takes.
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "adapter_oskaland.h"
#include "number_word.h"
#include "pcie_link.h"
#include "zel_os.h"

namespace {

// The value after the prefix when the word splits at ':' into exactly two
// parts.
bool TwoParts(const std::string &word, char separator, std::string &value)
{
    const size_t first = word.find(separator);
    if (first == std::string::npos || word.find(separator, first + 1) != std::string::npos)
        return false;
    value = word.substr(first + 1);
    return true;
}

// An "A:" word: 0 for the host path, 0xC86A0003 for JTAG, else 1.
u32 AccessPath(const std::string &word)
{
    if (word.rfind("A:HOST", 0) == 0)
        return 0;
    return word.rfind("A:JTAG", 0) == 0 ? ZEL_NOT_IMPLEMENTED : 1;
}

// The strict words of the link setters: access words and the one value
// word (its last one counts); 1 for anything else, for no words and for a
// missing value.
u32 StrictValue(const std::list<std::string> &words, const std::string &prefix, std::string &value)
{
    if (words.empty())
        return 1;
    bool found = false;
    for (const std::string &word : words) {
        if (word.empty())
            return 1;
        if (word[0] == 'A') {
            if (word.rfind("A:", 0) != 0)
                return 1;
            if (const u32 status = AccessPath(word))
                return status;
        } else if (word[0] == prefix[0] && word.rfind(prefix, 0) == 0) {
            if (!TwoParts(word, ':', value))
                return 1;
            found = true;
        } else {
            return 1;
        }
    }
    return found ? 0 : 1;
}

// Link control 3 (dword 1) of the root port's Secondary PCI Express
// capability and its perform-equalisation bit.
constexpr u32 kSecondaryPcie = 0x19, kLinkControl3 = 1, kPerformEq = 1u;

PCIeLink *LinkOf(CAdapter &adapter)
{
    Phy *current = adapter.getCurrentPhy();
    return current ? current->getPCIeLinkObj() : nullptr;
}

} // namespace

u32 Adapter_Oskaland::WithPcieLink(const std::function<u32(PCIeLink &)> &operation)
{
    PCIeLink *link = LinkOf(*this);
    return link ? operation(*link) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::PCIeLinkRetrain()
{
    return WithPcieLink([](PCIeLink &link) { return link.RetrainLink(); });
}

u32 Adapter_Oskaland::PCIeClearAERErrors()
{
    return WithPcieLink([](PCIeLink &link) { return link.ClearAERErrors(); });
}

u32 Adapter_Oskaland::PCIeLinkSetCurrentSpeed(std::list<std::string> &words)
{
    std::string text;
    if (const u32 status = StrictValue(words, "SPD:", text))
        return status;
    static const std::regex kDecimal(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    if (!std::regex_match(text, kDecimal))
        return 1;
    const float speed = std::strtof(text.c_str(), nullptr);
    if (speed == 0)
        return 1;
    return WithPcieLink([&](PCIeLink &link) { return link.SetPCIeLinkSpeed(speed); });
}

u32 Adapter_Oskaland::PCIeLinkSetCurrentWidth(std::list<std::string> &words)
{
    std::string text;
    if (const u32 status = StrictValue(words, "W:", text))
        return status;
    // The digits' value must fit 32 bits; a "-" then negates it modulo 2^32.
    const NumberWord number = ReadNumberWord(text, {NumberForm::Base::Decimal, true});
    if (!number.valid || number.magnitude > 0xFFFFFFFFu)
        return 1;
    const bool negative = number.negative;
    const u32 magnitude = static_cast<u32>(number.magnitude);
    const u32 width = negative ? 0u - magnitude : magnitude;
    if (width == 0)
        return 1;
    return WithPcieLink([&](PCIeLink &link) { return link.SetPCIeLinkWidth(width); });
}

u32 Adapter_Oskaland::PCIeLinkSetCurrentASPMState(std::list<std::string> &words)
{
    std::string state;
    if (const u32 status = StrictValue(words, "S:", state))
        return status;
    if (state.empty())
        return 1;
    return WithPcieLink([&](PCIeLink &link) { return link.SetPCIeLinkASPMState(state); });
}

u32 Adapter_Oskaland::PCIeDisableLBErrCnt(std::list<std::string> &words)
{
    std::string value;
    bool found = false;
    for (const std::string &word : words) {
        if (word.rfind("A:", 0) == 0) {
            if (const u32 status = AccessPath(word))
                return status;
        } else if (word.rfind("E:", 0) == 0) {
            if (!TwoParts(word, ':', value) || (value != "TRUE" && value != "FALSE"))
                return 1;
            found = true;
        }
    }
    if (!found)
        return 1;
    return WithPcieLink([&](PCIeLink &link) { return link.SetLBErrCountStatus(value == "TRUE"); });
}

u32 Adapter_Oskaland::PCIeClear(std::list<std::string> &words)
{
    // The clears in the order they run.
    enum Clear { kRecovery, kCrc, kPhy, kAer, kLeakyBucket, kClears };
    static const char *const kNames[kClears] = {"RECOVERY", "CRC", "PHY", "AER", "LB"};
    bool flagged[kClears] = {};
    for (const std::string &word : words) {
        if (word.rfind("T:", 0) != 0)
            continue;
        std::string list;
        if (!TwoParts(word, ':', list))
            return 1;
        size_t start = 0;
        for (;;) {
            const size_t comma = list.find(',', start);
            const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (item == "NONE")
                return 0;
            int index = 0;
            while (index < kClears && item != kNames[index])
                index++;
            if (index == kClears)
                return 1;
            flagged[index] = true;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // Every flagged clear is attempted; the first failure is the answer.
    return WithPcieLink([&](PCIeLink &link) {
        u32 first = 0;
        const std::function<u32()> clears[kClears] = {
            [&] { return link.ClearRecoveryRXDetectStatus(); }, [&] { return link.ClearCRCError(); },
            [&] { return link.ClearPhyLogicErrors(); },         [&] { return link.ClearAERErrors(); },
            [&] { return link.ClearLeakyBucketThresholdStatus(); }};
        for (int index = 0; index < kClears; index++) {
            const u32 status = flagged[index] ? clears[index]() : 0;
            if (first == 0)
                first = status;
        }
        return first;
    });
}

u32 Adapter_Oskaland::PciePerformEqImproved(std::list<std::string> &words)
{
    std::string mode = "FALSE";
    for (const std::string &word : words) {
        std::string value;
        if (word.rfind("A:", 0) == 0) {
            if (!TwoParts(word, ':', value))
                return 1;
            if (value != "HOST")
                return value == "JTAG" ? ZEL_NOT_IMPLEMENTED : 1;
        } else if (word.rfind("EN:", 0) == 0) {
            if (!TwoParts(word, ':', value) ||
                (value != "TRUE" && value != "FALSE" && value != "GEN3" && value != "GEN4"))
                return 1;
            mode = value;
        }
    }
    const auto setPerformEq = [this](bool on) {
        u32 word = 0;
        if (const u32 status = ReadPCIeConfigSpaceParent(kSecondaryPcie, kLinkControl3, word))
            return status;
        return WritePCIeConfigSpaceParent(kSecondaryPcie, kLinkControl3, on ? word | kPerformEq : word & ~kPerformEq);
    };
    if (const u32 status = setPerformEq(mode != "FALSE"))
        return status;
    if (mode != "GEN3" && mode != "GEN4")
        return 0;
    const u32 changed =
        WithPcieLink([&](PCIeLink &link) { return link.SetPCIeLinkSpeed(mode == "GEN3" ? 8.0f : 16.0f); });
    // A refused speed change takes the equalisation request back.
    if (changed != 0) {
        if (const u32 status = setPerformEq(false))
            return status;
    }
    ZelDelayMilliseconds(100);
    return changed;
}
