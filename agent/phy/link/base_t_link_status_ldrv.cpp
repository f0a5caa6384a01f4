// The LDRV and TRVQ copper link status: clause-45 status registers read
// through the adapter's MDIO and decoded into "LINK-STATUS" keys; TRVQ adds
// the MAC's EEE state.
#include <cstdio>
#include <vector>

#include "adapter.h"
#include "base_t_link_ctrl_variants.h"
#include "base_t_link_status_variants.h"
#include "json_writer.h"

namespace {

constexpr u32 kPma = 1, kPcs = 3, kAn = 7;
constexpr const char *kLinkStatus = "LINK-STATUS";

constexpr const char *kCrossover[] = {"A/B and C/D crossover", "C/D crossover", "A/B crossover", "No crossover"};

// The MAC's EEE registers.
constexpr u32 kEeeStatus = 0x4398, kTxLpiCount = 0x41F4, kRxLpiCount = 0x41F8;

} // namespace

BaseTLinkStatusLDRV::BaseTLinkStatusLDRV(CAdapter *adapter)
    : BaseTLinkStatus(adapter), adapter_(adapter), port_(adapter->phyPort), tag_(kLinkStatus)
{
    adapter_->addJsonObj(new JSONWriter(tag_));
}

// A read that fails is the getter's answer, with nothing written for that
// register: its value would be decoded as a state the PHY never reported.
u32 BaseTLinkStatusLDRV::Read(u32 mmd, u32 reg, u16 *value)
{
    return adapter_->AQ_API_MDIO_ReadStatus(port_, mmd, reg, value);
}

JSONWriter &BaseTLinkStatusLDRV::Out()
{
    return *adapter_->selectJsonObj(kLinkStatus);
}

u32 BaseTLinkStatusLDRV::Flag(const char *key, u32 mmd, u32 reg, u32 bit)
{
    u16 value = 0;
    if (const u32 status = Read(mmd, reg, &value))
        return status;
    Out().AddKeyValue(key, (bool)((value >> bit) & 1));
    return 0;
}

u32 BaseTLinkStatusLDRV::GetLocalReceiverStatus()
{
    return Flag("LOCAL-RX-STATUS", kAn, 0x0021, 13);
}

u32 BaseTLinkStatusLDRV::GetRemoteReceiverStatus()
{
    return Flag("REMOTE-RX-STATUS", kAn, 0x0021, 12);
}

// Each register's key stands on its own read; the first failure is the answer.
u32 BaseTLinkStatusLDRV::GetPhysicalLayerStatus()
{
    const u32 pma = Flag("PMA-RX-STATUS", kPma, 0xE800, 0);
    const u32 pcs = Flag("PCS-RX-STATUS", kPcs, 0x0020, 12);
    return pma ? pma : pcs;
}

u32 BaseTLinkStatusLDRV::GetPMDSignalAllPairs()
{
    return Flag("PMD-SIGNAL-ALL-PAIRS", kPma, 0x000A, 0);
}

u32 BaseTLinkStatusLDRV::GetLinkPartnerFWRevision()
{
    u16 value = 0;
    if (const u32 status = Read(kAn, 59427, &value))
        return status;
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u", value >> 8, value & 0xFF);
    Out().AddKeyValue("PARTNER-FW-REVISION", std::string(text));
    return 0;
}

u32 BaseTLinkStatusLDRV::GetMDIXConnectionState()
{
    u16 value = 0;
    if (const u32 status = Read(kPma, 0x0082, &value))
        return status;
    Out().AddKeyValue("MDI-CROSSOVER-STATE", std::string(kCrossover[value & 3]));
    return 0;
}

u32 BaseTLinkStatusLDRV::GetCDRScheme()
{
    u16 value = 0;
    if (const u32 status = Read(kAn, 0x0021, &value))
        return status;
    Out().AddKeyValue("LOCAL-PHY-CDR", std::string((value & 0x4000) ? "MASTER" : "SLAVE"));
    if (value & 0x8000)
        Out().AddKeyValue("LOCAL-PHY-CDR", std::string("MASTER-SLAVE RESOLUTION FAULT"));
    return 0;
}

u32 BaseTLinkStatusLDRV::GetMDIConnectionState()
{
    u16 value = 0;
    if (const u32 status = Read(kAn, 0xC810, &value))
        return status;
    Out().AddKeyValue("MDI-STATE", std::string((value & 0x0100) ? "MDI-X" : "MDI"));
    return 0;
}

u32 BaseTLinkStatusLDRV::GetRFITrainingEventCount()
{
    u16 value = 0;
    if (const u32 status = Read(kPma, 0xE811, &value))
        return status;
    Out().AddKeyValue("RFI-EVENT-COUNT", (u32)(value & 0xFF));
    return 0;
}

u32 BaseTLinkStatusLDRV::GetEnergyDetect()
{
    return Flag("ENERGY-DETECT", kAn, 0xC810, 15);
}

u32 BaseTLinkStatusLDRV::GetLinkPulseDetected()
{
    return Flag("LINK-PULSE-DETECTED", kAn, 0xC812, 15);
}

// All or nothing: a list short of an ability whose register failed would
// read as an ability the PHY does not have.
u32 BaseTLinkStatusLDRV::GetANCapabilities()
{
    std::vector<std::string> abilities;
    for (const BaseTAbility &ability : BaseTAbilities()) {
        u16 value = 0;
        if (const u32 status = Read(kAn, ability.reg, &value))
            return status;
        if ((value >> ability.bit) & 1)
            abilities.push_back(ability.word);
    }
    Out().AddKeyValue("CAPABILITIES", abilities);
    return 0;
}

// A failed read is no link seen: down.
u32 BaseTLinkStatusLDRV::getPhyLinkUpStatus()
{
    u16 value = 0;
    if (Read(kPma, 0xE800, &value))
        return 0;
    return value & 1;
}

BaseTLinkStatusTRVQ::BaseTLinkStatusTRVQ(CAdapter *adapter)
    : BaseTLinkStatusLDRV(adapter), ownAdapter_(adapter), ownPort_(adapter->phyPort), ownTag_(kLinkStatus)
{
    (void)ownPort_;
    ownAdapter_->addJsonObj(new JSONWriter(ownTag_));
}

u32 BaseTLinkStatusTRVQ::GetEEEAbilities()
{
    u32 value = 0;
    ownAdapter_->ReadMac(kEeeStatus, &value);
    JSONWriter &out = *ownAdapter_->selectJsonObj(ownTag_);
    out.AddKeyValue("EEE-NEG", (bool)((value >> 29) & 1));
    out.AddKeyValue("RX-LPI-STATUS", (bool)((value >> 30) & 1));
    out.AddKeyValue("TX-LPI-STATUS", (bool)((value >> 31) & 1));
    ownAdapter_->ReadMac(kTxLpiCount, &value);
    out.AddKeyValue("ETLPIC", value);
    ownAdapter_->ReadMac(kRxLpiCount, &value);
    out.AddKeyValue("ERLPIC", value);
    return 0;
}
