// The YSKA copper link status: each reading through the Halvik PHY
// interface (port 0) written into "LINK-STATUS", with the error text of a
// failed mailbox reading where the reading reports it.
#include <cstdio>
#include <vector>

#include "adapter.h"
#include "base_t_link_status_variants.h"
#include "json_writer.h"
#include "tqm7740_api_cmdhandler.h"

namespace {

constexpr const char *kLinkStatus = "LINK-STATUS";
constexpr u32 kPort = 0;
using T = TQM7740;
using Adv = TQM7740::AutonegAdvStruct;

bool Failed(u32 status)
{
    return (status & 0xFFFF) != 0;
}

std::string Decimal(int value)
{
    return std::to_string(value);
}

// The advertisement flags in report order.
struct AdvName {
    const char *name;
    u8 Adv::*flag;
};
constexpr AdvName kAdvNames[] = {
    {"10G", &Adv::adv10G},          {"10G-FR", &Adv::fr10G},       {"10G-EEE", &Adv::eeeAt10G},
    {"5G", &Adv::adv5G},            {"5G-FR", &Adv::fr5G},         {"5G-EEE", &Adv::eeeAt5G},
    {"2P5G", &Adv::adv2p5G},        {"2P5G-FR", &Adv::fr2p5G},     {"2P5G-EEE", &Adv::eeeAt2p5G},
    {"1000BT-FULL-DUPLEX", &Adv::adv1GFull}, {"1000BT-HALF-DUPLEX", &Adv::adv1GHalf}, {"1000BT-EEE", &Adv::eeeAt1G},
    {"100BT-FULL-DUPLEX", &Adv::adv100MFull}, {"100BT-HALF-DUPLEX", &Adv::adv100MHalf}, {"100BT-EEE", &Adv::eeeAt100M},
};

std::vector<std::string> AdvList(const Adv &adv)
{
    std::vector<std::string> names;
    for (const AdvName &row : kAdvNames)
        if (adv.*row.flag)
            names.push_back(row.name);
    return names;
}

// Speed code → text (the interface's numbering).
const char *SpeedText(u8 code)
{
    static constexpr const char *kTexts[] = {"100M", "1G", "10G", "2.5G", "5G"};
    return code >= 1 && code <= 5 ? kTexts[code - 1] : "INVALID-SPEED";
}

constexpr const char *kEeeModes[] = {"NO-EEE", "IEEE-EEE", "AUTOGREEN-FIXED-LATENCY", "AUTOGREEN-VARIABLE-LATENCY"};
constexpr const char *kVoltageKeys[] = {"CURRENT-VOLTAGE-1.0V", "CURRENT-VOLTAGE-1.1V", "CURRENT-VOLTAGE-1.8V",
                                        "CURRENT-VOLTAGE-2.5V"};
constexpr u32 kJumboSizes[] = {10000, 18000, 9000};
constexpr const char *kMacSpeeds[] = {"100M", "1G", "10G", "40G", "20G"};
constexpr u32 kMacLinkStatus = 0x1E2420;

} // namespace

BaseTLinkStatusYSKA::BaseTLinkStatusYSKA(CAdapter *adapter)
    : BaseTLinkStatus(adapter), adapter_(adapter), port_(adapter->phyPort), tag_(kLinkStatus),
      writer_(new JSONWriter(kLinkStatus))
{
    adapter_->addJsonObj(writer_);
}

// The adapter owns the writer it was given; the pointer is only forgotten.
BaseTLinkStatusYSKA::~BaseTLinkStatusYSKA()
{
    writer_ = nullptr;
}

std::string BaseTLinkStatusYSKA::ErrorText(u32 status)
{
    switch (status & 0xFFFF) {
    case T::kMailboxTimeout: return "Timeout";
    case T::kFirmwareError: return "Execution error";
    default: return "None";
    }
}

JSONWriter &BaseTLinkStatusYSKA::Out()
{
    return *adapter_->selectJsonObj(kLinkStatus);
}

void BaseTLinkStatusYSKA::Current()
{
    T::SetCurrentAdapterQNWK(adapter_);
}

namespace {

// A byte reading written as a bool that is true when the byte is 1.
template <typename Read> u32 ByteFlag(JSONWriter &out, const char *key, Read read)
{
    u8 value = 0;
    read(&value);
    out.AddKeyValue(key, value == 1);
    return 0;
}

} // namespace

u32 BaseTLinkStatusYSKA::GetLocalReceiverStatus()
{
    Current();
    return ByteFlag(Out(), "LOCAL-RX-STATUS", [](u8 *v) { return T::TQM774x_get_local_rx_status(kPort, v); });
}

u32 BaseTLinkStatusYSKA::GetRemoteReceiverStatus()
{
    Current();
    return ByteFlag(Out(), "REMOTE-RX-STATUS", [](u8 *v) { return T::TQM774x_get_remote_rx_status(kPort, v); });
}

u32 BaseTLinkStatusYSKA::GetPhysicalLayerStatus()
{
    Current();
    ByteFlag(Out(), "PMA-RX-STATUS", [](u8 *v) { return T::TQM774x_get_PMA_rx_status(kPort, v); });
    Current();
    return ByteFlag(Out(), "PCS-RX-STATUS", [](u8 *v) { return T::TQM774x_get_pcs_rx_status(kPort, v); });
}

u32 BaseTLinkStatusYSKA::GetPMDSignalAllPairs()
{
    Current();
    u8 value = 0;
    T::TQM774x_get_pmd_signal_all_pairs(kPort, &value);
    Out().AddKeyValue("PMD-SIGNAL-ALL-PAIRS", (bool)(value & 1));
    return 0;
}

u32 BaseTLinkStatusYSKA::GetMDIXConnectionState()
{
    Current();
    u8 value = 0;
    T::TQM774x_get_MDIX_state(kPort, &value);
    Out().AddKeyValue("MDI-CROSSOVER-STATE", std::string(value == 1 ? "Swapped" : "Not Swapped"));
    return 0;
}

u32 BaseTLinkStatusYSKA::GetEnergyDetect()
{
    Current();
    return ByteFlag(Out(), "ENERGY-DETECT", [](u8 *v) { return T::TQM774x_get_energy_detect_status(kPort, v); });
}

u32 BaseTLinkStatusYSKA::GetANCapabilities()
{
    Current();
    Adv adv{};
    T::TQM774x_get_ld_advertisement(kPort, &adv);
    Out().AddKeyValue("ADVERTIZED-CAPABILITIES", AdvList(adv));
    return 0;
}

u32 BaseTLinkStatusYSKA::GetLpANCapabilities()
{
    Current();
    Adv adv{};
    T::TQM774x_get_lp_advertisement(kPort, &adv);
    Out().AddKeyValue("LP-ADVERTIZED-CAPABILITIES", AdvList(adv));
    return 0;
}

u32 BaseTLinkStatusYSKA::GetPauseFrameMode()
{
    Current();
    u16 on = 0;
    if (Failed(T::TQM774x_get_pause_frame_mode(kPort, &on)))
        return 1;
    Out().AddKeyValue("PAUSE-FRAME-ENABLED", on == 1);
    return 0;
}

u32 BaseTLinkStatusYSKA::TemperatureWarning(bool upper)
{
    Current();
    s16 level = 0, margin = 0, enable = 0;
    const u32 status = upper ? T::TQM774x_get_upper_temp_warning_level(kPort, &level, &margin, &enable)
                             : T::TQM774x_get_lower_temp_warning_level(kPort, &level, &margin, &enable);
    if (Failed(status))
        return 1;
    const std::string prefix = upper ? "HIGH-TEMP-WARNING-" : "LOW-TEMP-WARNING-";
    Out().AddKeyValue(prefix + "ENABLE", enable == 1);
    Out().AddKeyValue(prefix + "LEVEL", Decimal(level));
    Out().AddKeyValue(prefix + "MARGIN", Decimal(margin));
    return 0;
}

u32 BaseTLinkStatusYSKA::BaseTGetLowerTemperatureWarning()
{
    return TemperatureWarning(false);
}

u32 BaseTLinkStatusYSKA::BaseTGetUpperTemperatureWarning()
{
    return TemperatureWarning(true);
}

u32 BaseTLinkStatusYSKA::BaseTGetCurrentTemperature()
{
    Current();
    s16 temperature = 0;
    const u32 status = T::TQM774x_get_temperature(kPort, &temperature);
    Out().AddKeyValue("CURRENT-TEMPERATURE", Failed(status) ? ErrorText(status) : Decimal(temperature));
    return 0;
}

u32 BaseTLinkStatusYSKA::BaseTGet1588Mode()
{
    Current();
    u16 on = 0;
    const u32 status = T::TQM774x_get_1588(kPort, &on);
    if (!Failed(status))
        Out().AddKeyValue("IEEE-1588-ENABLED", on == 1);
    Out().AddKeyValue("IEEE-1588-ERROR", ErrorText(status));
    return 0;
}

u32 BaseTLinkStatusYSKA::BaseTGetCurrentVoltage()
{
    Current();
    float volts[4] = {};
    const u32 status = T::TQM774x_get_voltage(kPort, volts);
    for (int k = 0; k < 4; k++) {
        char text[32];
        std::snprintf(text, sizeof(text), "%f", volts[k]);
        Out().AddKeyValue(kVoltageKeys[k], Failed(status) ? ErrorText(status) : std::string(text));
    }
    return 0;
}

u32 BaseTLinkStatusYSKA::BaseTGetCurrentJumboPktInfo()
{
    Current();
    u16 enable = 0, size = 0;
    if (Failed(T::TQM774x_get_JumboPacket_enable(kPort, &enable, &size)) || enable > 1)
        return 1;
    Out().AddKeyValue("CURRENT-JUMBO-PKT-ENABLED", enable == 1);
    if (size >= std::size(kJumboSizes))
        return 1;
    Out().AddKeyValue("CURRENT-JUMBO-PKT-SIZE", kJumboSizes[size]);
    return 0;
}

u32 BaseTLinkStatusYSKA::BaseTGetCurrentMSConfig()
{
    Current();
    const u16 forced = T::ReadRegBits16(kPort, 7, 0xFFE9, 0x1000, 12);
    const u16 master = T::ReadRegBits16(kPort, 7, 0xFFE9, 0x0800, 11);
    Out().AddKeyValue("CURRENT-MS-CONFIG", std::string(!forced ? "AUTO" : master ? "MASTER" : "SLAVE"));
    return 0;
}

u32 BaseTLinkStatusYSKA::BaseTGetEEEMode()
{
    Current();
    T::EeeModeStruct mode{};
    if (Failed(T::TQM774x_get_EEE_mode(kPort, &mode)))
        return 1;
    const std::pair<const char *, u16> speeds[] = {{"CURRENT-EEE-MODE-10G", mode.mode10G},
                                                   {"CURRENT-EEE-MODE-5G", mode.mode5G},
                                                   {"CURRENT-EEE-MODE-2p5G", mode.mode2p5G},
                                                   {"CURRENT-EEE-MODE-1G-100M", mode.mode1G100M}};
    for (auto [key, index] : speeds) {
        if (index >= std::size(kEeeModes))
            return 1;
        Out().AddKeyValue(key, std::string(kEeeModes[index]));
    }
    Out().AddKeyValue("EEE-AUTOGREEN-THRESHOLD-LOW", mode.autogreenThreshold);
    Out().AddKeyValue("EEE-AUTOGREEN-CONST-LATENCY", mode.autogreenLatency);
    return 0;
}

u32 BaseTLinkStatusYSKA::GetMacLinkSpeed()
{
    u32 value = 0;
    const u32 status = adapter_->ReadMac(kMacLinkStatus + 4 * port_, &value);
    if (status != 0)
        return status;
    const u32 code = (value >> 27) & 7;
    Out().AddKeyValue("CURRENT-MAC-LINK-SPEED", std::string(code < std::size(kMacSpeeds) ? kMacSpeeds[code] : "Invalid speed"));
    return 0;
}

u32 BaseTLinkStatusYSKA::getPhyLinkUpStatus()
{
    Current();
    u8 link = 0, speed = 0;
    T::TQM774x_get_link_status(kPort, &link, &speed);
    return link == 1;
}

u32 BaseTLinkStatusYSKA::GetPhyLinkStatus()
{
    Current();
    u8 link = 0, speed = 0;
    T::TQM774x_get_link_status(kPort, &link, &speed);
    Out().AddKeyValue("PHY-LINK-UP", link == 1);
    Out().AddKeyValue("PCS-LINK-UP", link == 1);
    Out().AddKeyValue("CURRENT-LINK-SPEED", std::string(SpeedText(speed)));
    Out().AddKeyValue("LINK-MODE", std::string(SpeedText(speed)));
    return 0;
}

u32 BaseTLinkStatusYSKA::GetFrameType()
{
    Current();
    u8 type = 0;
    T::TQM774x_get_frame_type(kPort, &type);
    Out().AddKeyValue("FRAME-TYPE", std::string(type == 1 ? "802.3BZ" : type == 2 ? "NBASET" : "Unknown"));
    return 0;
}

u32 BaseTLinkStatusYSKA::GetEEEStatistics()
{
    Current();
    T::EeeStatisticsStruct stats{};
    const u32 status = T::TQM774x_get_EEE_Statistics(kPort, &stats);
    if (status != 0)
        return status;
    Out().AddKeyValue("EEE-STAT-TXCNTRAW", stats.txCount);
    Out().AddKeyValue("EEE-STAT-TXDURRAW", stats.txDuration);
    Out().AddKeyValue("EEE-STAT-RXCNTRAW", stats.rxCount);
    Out().AddKeyValue("EEE-STAT-RXDURRAW", stats.rxDuration);
    return 0;
}

u32 BaseTLinkStatusYSKA::GetSuccessfulFastRetrainCounter()
{
    Current();
    u16 count = 0;
    T::TQM774x_get_successful_fr_counter(kPort, &count);
    Out().AddKeyValue("SUCCESSFUL-FR-COUNTER", Decimal(count));
    return 0;
}

u32 BaseTLinkStatusYSKA::GetSubLfRfStatus()
{
    Current();
    u16 status = 0;
    const u32 result = T::TQM774x_get_sub_lf_rf_status(kPort, &status);
    if (Failed(result))
        Out().AddKeyValue("SUB-LF-RF-STATUS", ErrorText(result));
    else
        Out().AddKeyValue("SUB-LF-RF-STATUS", status == 1);
    return 0;
}
