// Adapter_Quenwick's PCIe commands: the link report (root port, timers, the
// device's link capabilities, counters and AER lists), the per-lane receive
// and transmit readings, the target speed, width and ASPM state, the counter
// clears, equalisation through the root port's Link Control 3 and the
// leaky-bucket error count. The register work is the PCIe components' of the
// current PHY; these operations read the words and put the JSON together.
#include <boost/lexical_cast.hpp>
#include <functional>
#include <string>
#include <vector>

#include "adapter_quenwick.h"
#include "json_writer.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "pcie_link.h"
#include "pcie_link_report.h"
#include "pcie_rx.h"
#include "pcie_tx.h"
#include "phy.h"
#include "zel_os.h"

namespace {

constexpr u32 kRefused = 1;
// Link Control 3 (dword 1) of the root port's Secondary PCI Express
// capability, and its Perform Equalization bit.
constexpr u32 kSecondaryPcie = 0x19, kLinkControl3 = 1, kPerformEq = 1u;
constexpr float kGen3Speed = 8.0f, kFastestSpeed = 8.0f;
constexpr u32 kWidestLink = 8;
constexpr u32 kEqualisationWaitMs = 100;

// The device's Link Capabilities register, field by field.
const std::vector<float> kSpeedsByCode[] = {{}, {2.5f}, {2.5f, 5.0f}, {2.5f, 5.0f, 8.0f}};
struct WidthRow {
    u32 code;
    std::vector<int32_t> widths;
};
const WidthRow kWidthsByCode[] = {{1, {1}}, {4, {1, 4}}, {8, {1, 4, 8}}, {16, {1, 4, 8, 16}}};
const char *const kAspmByCode[] = {nullptr, "L0S", "L1", "L0S-AND-L1"};
const char *const kL0sExitLatency[8] = {"0ns to 64ns",  "64ns to 128ns", "128ns to 256ns", "256ns to 512ns",
                                        "512ns to 1us", "1us to 2us",    "2us to 4us",     "> 4us"};
const char *const kL1ExitLatency[8] = {"0us to 1us",  "1us to 2us",   "2us to 4us",   "4us to 8us",
                                       "8us to 16us", "16us to 32us", "32us to 64us", "> 64us"};

// The clears a "T:" word of PCIE-LINK CLEAR names.
using Clear = u32 (PCIeLink::*)();
struct ClearRow {
    const char *kind;
    Clear clear;
};
constexpr ClearRow kClears[] = {{"RECOVERY-COUNTER", &PCIeLink::ClearRecoveryRXDetectStatus},
                                {"CRC-ERRORS", &PCIeLink::ClearCRCError},
                                {"PHY-ERRORS", &PCIeLink::ClearPhyLogicErrors},
                                {"AER-ERRORS", &PCIeLink::ClearAERErrors}};

// A number of the report as the lexical cast writes a float, then its unit.
std::string FloatText(float value, const char *unit)
{
    return boost::lexical_cast<std::string>(value) + unit;
}

bool StartsWith(const std::string &word, const char *prefix)
{
    return word.rfind(prefix, 0) == 0;
}

// An access word of the split form: 0 for "HOST", 0xC86A0003 for "JTAG",
// else 1.
u32 SplitAccess(const std::string &value)
{
    if (value == "HOST")
        return 0;
    return value == "JTAG" ? ZEL_NOT_IMPLEMENTED : kRefused;
}

// An access word the setters match by its beginning: "A:HOST..." is the host
// path, "A:JTAG..." the path that is not there; 1 for any other.
u32 PrefixAccess(const std::string &word)
{
    if (StartsWith(word, "A:HOST"))
        return 0;
    return StartsWith(word, "A:JTAG") ? ZEL_NOT_IMPLEMENTED : kRefused;
}

// The setters' words, in order: access words by their beginning, the value
// word taken as it comes (the last one counts), 1 for anything else or for no
// words at all. A value that `take` refuses ends the words with 1 at once, so
// that a later word neither hides it nor answers in its place.
u32 SetterWords(const std::list<std::string> &words, const char *key,
                const std::function<bool(const std::string &)> &take)
{
    if (words.empty())
        return kRefused;
    for (const std::string &word : words) {
        if (StartsWith(word, "A:")) {
            if (const u32 status = PrefixAccess(word))
                return status;
        } else if (PalmgateWords::IsKeyWord(word, key)) {
            std::string value;
            if (!PalmgateWords::Value(word, key, value) || !take(value))
                return kRefused;
        } else {
            return kRefused;
        }
    }
    return 0;
}

} // namespace

PCIeLink *Adapter_Quenwick::CurrentPcieLink()
{
    Phy *current = getCurrentPhy();
    return current ? current->getPCIeLinkObj() : nullptr;
}

u32 Adapter_Quenwick::WithPcieLink(const std::function<u32(PCIeLink &)> &operation)
{
    PCIeLink *link = CurrentPcieLink();
    return link ? operation(*link) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Quenwick::GetPCIeLinkCapabilities(JSONWriter &writer)
{
    return WithPcieLink([&writer](PCIeLink &link) {
        u32 word = 0;
        if (const u32 status = link.GetLinkCapability(word))
            return status;
        const u32 speedCode = word & 0xF, widthCode = (word >> 4) & 0x3F, aspmCode = (word >> 10) & 3;
        writer.AddKeyValue("SUPPORTED-LINK-SPEEDS",
                           speedCode < std::size(kSpeedsByCode) ? kSpeedsByCode[speedCode] : std::vector<float>{});
        std::vector<int32_t> widths;
        for (const WidthRow &row : kWidthsByCode)
            if (row.code == widthCode)
                widths = row.widths;
        writer.AddKeyValue("SUPPORTED-LINK-WIDTHS", widths);
        std::vector<std::string> aspm;
        if (kAspmByCode[aspmCode])
            aspm.push_back(kAspmByCode[aspmCode]);
        aspm.push_back("NO-SUPPORT");
        writer.AddKeyValue("SUPPORTED-ASPM-STATES", aspm);
        writer.AddKeyValue("L0S-EXIT-LATENCY", kL0sExitLatency[(word >> 12) & 7]);
        writer.AddKeyValue("L1-EXIT-LATENCY", kL1ExitLatency[(word >> 15) & 7]);
        return 0u;
    });
}

u32 Adapter_Quenwick::PCIeLinkGetStatus(std::list<std::string> words, std::string &out)
{
    for (const std::string &word : words) {
        if (word == "A:JTAG")
            return ZEL_NOT_IMPLEMENTED;
        if (word != "A:HOST")
            return kRefused;
    }
    PCIeLink *link = CurrentPcieLink();
    if (!link)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    float speed = 0, replay = 0, ack = 0;
    u32 width = 0;
    std::string aspm;
    // Each step reads, then adds its keys; the first failure ends the report.
    const struct {
        std::function<u32()> read;
        std::function<void()> add;
    } steps[] = {
        {[&] { return AddPcieRootCapability(*link, w); }, [] {}},
        {[&] { return link->GetLinkStatusRoot(speed, width, aspm); },
         [&] {
             w.AddKeyValue("SPEED", FloatText(speed, " GT/s"));
             w.AddKeyValue("LINK-WIDTH", width);
             w.AddKeyValue("CURRENT-ASPM-STATE", aspm);
         }},
        // The timer counts in units twice as long at 2.5 GT/s.
        {[&] { return link->GetReplayTimer(replay); },
         [&] { w.AddKeyValue("REPLAY-TIMER", FloatText(speed == 2.5f ? replay * 2 : replay, " us")); }},
        {[&] { return link->GetLinkACKTimer(ack); }, [&] { w.AddKeyValue("ACK-TIMER", FloatText(ack, " cycles")); }},
        {[&] { return GetPCIeLinkCapabilities(w); }, [] {}},
        {[&] { return AddPcieDeviceReport(*link, w, false); }, [] {}},
    };
    for (const auto &step : steps) {
        if (const u32 status = step.read())
            return status;
        step.add();
    }
    out = w.GetJsonString();
    return 0;
}

u32 Adapter_Quenwick::PcieLaneWords(const std::list<std::string> &words, u8 &lane)
{
    if (words.empty())
        return kRefused;
    bool given = false;
    const PalmgateWords read(
        {{"A:", SplitAccess},
         {"L:",
          [&](const std::string &value) -> u32 {
              // Decimal digits that fit a signed 16-bit number, below the
              // width the root port reports now.
              u64 number = 0;
              if (!ReadDecimal(value, 0x7FFF, &number))
                  return kRefused;
              float speed = 0;
              u32 width = 0;
              std::string aspm;
              if (const u32 status =
                      WithPcieLink([&](PCIeLink &link) { return link.GetLinkStatusRoot(speed, width, aspm); }))
                  return status;
              if (number >= width)
                  return kRefused;
              lane = static_cast<u8>(number);
              given = true;
              return 0;
          }}},
        PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;
    return given ? 0 : kRefused;
}

u32 Adapter_Quenwick::PcieRxReading(const std::list<std::string> &words, std::string &out,
                                    u32 (PCIeRx::*reading)(u8, JSONWriter &))
{
    u8 lane = 0;
    if (const u32 status = PcieLaneWords(words, lane))
        return status;
    Phy *current = getCurrentPhy();
    PCIeRx *rx = current ? current->getPCIeRxObj() : nullptr;
    if (!rx)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    if (const u32 status = (rx->*reading)(lane, w))
        return status;
    out = w.GetJsonString();
    return 0;
}

u32 Adapter_Quenwick::PCIeRxGetStatus(std::list<std::string> words, std::string &out)
{
    return PcieRxReading(words, out, &PCIeRx::GetRxDetect);
}

u32 Adapter_Quenwick::PCIeRxGetVOM(std::list<std::string> words, std::string &out)
{
    return PcieRxReading(words, out, &PCIeRx::GetVOM);
}

u32 Adapter_Quenwick::PCIeTxGetStatus(std::list<std::string> words, std::string &out)
{
    u8 lane = 0;
    if (const u32 status = PcieLaneWords(words, lane))
        return status;
    Phy *current = getCurrentPhy();
    PCIeTx *tx = current ? current->getPCIeTxObj() : nullptr;
    if (!tx)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    FS_LF_STATUS partner{}, own{};
    if (const u32 status = tx->GetPartnerFsLf(partner))
        return status;
    w.AddKeyValue("GEN3-PARTNER-LOW-FREQ", partner.lowFrequency);
    w.AddKeyValue("GEN3-PARTNER-FULL-SWING", partner.fullSwing);
    w.AddKeyValue("GEN3-PARTNER-LOW-FREQ-LANES-SYNCED", partner.lowFrequencyLanesSynced);
    w.AddKeyValue("GEN3-PARTNER-FULL-SWING-LANES-SYNCED", partner.fullSwingLanesSynced);
    if (const u32 status = tx->GetFsLf(own))
        return status;
    w.AddKeyValue("GEN3-LOW-FREQ", own.lowFrequency);
    w.AddKeyValue("GEN3-FULL-SWING", own.fullSwing);
    for (const bool negotiated : {true, false}) {
        TXFFE_COEF coefficients{};
        if (const u32 status = tx->GetNegotiatedCoeffs(coefficients, lane, negotiated))
            return status;
        const std::string prefix = negotiated ? "GEN3-NEGOTIATED-" : "GEN3-PARTNER-";
        w.AddKeyValue(prefix + "CM1", coefficients.pre);
        w.AddKeyValue(prefix + "C0", coefficients.main);
        w.AddKeyValue(prefix + "C1", coefficients.post);
    }
    out = w.GetJsonString();
    return 0;
}

u32 Adapter_Quenwick::PCIeLinkRetrain()
{
    return WithPcieLink([](PCIeLink &link) { return link.RetrainLink(); });
}

u32 Adapter_Quenwick::PCIeClearAERErrors()
{
    return WithPcieLink([](PCIeLink &link) { return link.ClearAERErrors(); });
}

u32 Adapter_Quenwick::PCIeClearPhyLogicErrors()
{
    return WithPcieLink([](PCIeLink &link) { return link.ClearPhyLogicErrors(); });
}

u32 Adapter_Quenwick::PCIeLinkSetCurrentSpeed(std::list<std::string> &words)
{
    float speed = 0;
    if (const u32 status = SetterWords(words, "SPD:", [&speed](const std::string &text) {
            return boost::conversion::try_lexical_convert(text, speed);
        }))
        return status;
    if (speed == 0 || speed > kFastestSpeed)
        return kRefused;
    return WithPcieLink([speed](PCIeLink &link) { return link.SetPCIeLinkSpeed(speed); });
}

u32 Adapter_Quenwick::PCIeLinkSetCurrentWidth(std::list<std::string> &words)
{
    // The cast takes a leading minus sign and wraps: -1 is far above 8.
    u32 width = 0;
    if (const u32 status = SetterWords(words, "W:", [&width](const std::string &text) {
            return boost::conversion::try_lexical_convert(text, width);
        }))
        return status;
    if (width < 1 || width > kWidestLink)
        return kRefused;
    return WithPcieLink([width](PCIeLink &link) { return link.SetPCIeLinkWidth(width); });
}

u32 Adapter_Quenwick::PCIeLinkSetCurrentASPMState(std::list<std::string> &words)
{
    std::string state;
    if (const u32 status = SetterWords(words, "S:", [&state](const std::string &text) {
            state = text;
            return true;
        }))
        return status;
    if (state.empty())
        return kRefused;
    return WithPcieLink([&state](PCIeLink &link) { return link.SetPCIeLinkASPMState(state); });
}

u32 Adapter_Quenwick::PCIeDisableLBErrCnt(std::list<std::string> &words)
{
    if (words.empty())
        return kRefused;
    bool enable = false, given = false;
    for (const std::string &word : words) {
        if (StartsWith(word, "A:")) {
            if (const u32 status = PrefixAccess(word))
                return status;
        } else if (PalmgateWords::IsKeyWord(word, "E:")) {
            std::string value;
            if (!PalmgateWords::Value(word, "E:", value) || !PalmgateWords::IsBool(value))
                return kRefused;
            enable = value == "TRUE";
            given = true;
        }
    }
    if (!given)
        return kRefused;
    return WithPcieLink([enable](PCIeLink &link) { return link.SetLBErrCountStatus(enable); });
}

u32 Adapter_Quenwick::PCIeClear(std::list<std::string> &words)
{
    if (words.empty())
        return kRefused;
    Clear clear = nullptr;
    const PalmgateWords read({{"T:", [&clear](const std::string &kind) -> u32 {
                                   for (const ClearRow &row : kClears)
                                       if (kind == row.kind)
                                           return clear = row.clear, 0;
                                   return kRefused;
                               }}},
                             PalmgateWords::Others::kIgnore);
    if (const u32 status = read.Read(words))
        return status;
    if (!clear)
        return kRefused;
    return WithPcieLink([clear](PCIeLink &link) { return (link.*clear)(); });
}

u32 Adapter_Quenwick::PciePerformEqImproved(std::list<std::string> &words)
{
    bool retarget = false;
    const PalmgateWords read({{"A:", [](const std::string &path) -> u32 { return path == "HOST" ? 0 : kRefused; }},
                              {"T:",
                               [&retarget](const std::string &target) -> u32 {
                                   if (target != "GEN3" && target != "NONE")
                                       return kRefused;
                                   retarget = target == "GEN3";
                                   return 0;
                               }}},
                             PalmgateWords::Others::kIgnore);
    if (const u32 status = read.Read(words))
        return status;
    u32 control = 0;
    if (const u32 status = ReadPCIeConfigSpaceParent(kSecondaryPcie, kLinkControl3, control))
        return status;
    if (const u32 status = WritePCIeConfigSpaceParent(kSecondaryPcie, kLinkControl3, control | kPerformEq))
        return status;
    if (!retarget)
        return 0;
    // The wait follows the speed change whatever it answered.
    const u32 status = WithPcieLink([](PCIeLink &link) { return link.SetPCIeLinkSpeed(kGen3Speed); });
    ZelDelayMilliseconds(kEqualisationWaitMs);
    return status;
}
