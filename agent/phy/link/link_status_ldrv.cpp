// LinkStatusLDRV: host-side system-interface, training, advertisement and
// FEC state of the LDRV PHY, and the line-side, host-side and lane reports.
#include "link_ldrv.h"

#include <vector>

#include "adapter.h"
#include "base_t_link.h"
#include "json_writer.h"
#include "mac_link_status.h"
#include "phy.h"

namespace {

// Turns PHY register reads into key/value entries of the "LINK-STATUS" and "LANE-STATUS" writers.
// A getter reads one register, decodes a bit or a field and adds one key; if the read fails it
// returns that status and adds no key. The line-side, host-side and lane reports run lists of such
// getters in a fixed order. They fetch the adapter's current PHY anew for each step, so the object
// that answers need not be this one. The reports drop the status of each step and return 0.
constexpr char kLinkTag[] = "LINK-STATUS", kLaneTag[] = "LANE-STATUS";
constexpr u32 kMacLinkRegister = 0x1E2420;
constexpr u32 kPmd = 1, kPhyXs = 4, kStatusAn = 7;
constexpr u32 kConnection = 0xE812, kTraining = 0xC44C, kPmdStatus = 0x0097;

// The index is a four-bit field, so all 16 slots must exist: the lookup in GetLinkSpeed has no
// bounds check.
constexpr const char *kSpeeds[16] = {"10M",  "100M", "1G",   "10G",  "2.5G", "5G",   "POWER-DOWN", "RSVD",
                                     "RSVD", "RSVD", "RSVD", "RSVD", "RSVD", "RSVD", "RSVD",       "RSVD"};
constexpr const char *kTrainingStates[16] = {"INITIALIZE", "SEND_TRAINING", "TRAIN_LOCAL", "TRAIN_REMOTE",
                                             "LINK_READY", "SEND_DATA",     "TRAINING_FAILURE", "INVALID",
                                             "INVALID",    "INVALID",       "INVALID",      "INVALID",
                                             "INVALID",    "INVALID",       "INVALID",      "INVALID"};

const char *ModeName(u32 mode)
{
    switch (mode) {
    case 0: return "BACKPLANE-KR";
    case 1: return "BACKPLANE-KX";
    case 2: return "XFI";
    case 6: return "SGMII";
    case 9: return "OFF";
    default: return "RSVD";
    }
}

// The callers' lambdas capture locals by reference, so fill has to run before this returns and
// must not be stored.
template <typename Fill> void Add(CAdapter *adapter, const char *tag, Fill fill)
{
    FillPhyResult(adapter, tag, fill);
}

using StatusGetter = u32 (LinkStatus::*)();
using CopperGetter = u32 (BaseTLinkStatus::*)();

// Each report step looks up the current PHY's component again.
void RunOnCurrent(CAdapter *adapter, const std::vector<StatusGetter> &steps)
{
    for (StatusGetter step : steps) {
        Phy *phy = adapter->getCurrentPhy();
        // The pointers name LinkStatus members, and a call through a pointer to a virtual member
        // reaches the override of the object's real class. A missing PHY is passed on as a null
        // role. The result is not looked at, so a step that fails does not stop the steps after
        // it.
        CallPhyRole(phy ? phy->getLinkStatusObj() : nullptr, [&](LinkStatus &s) { return (s.*step)(); });
    }
}

} // namespace

LinkStatusLDRV::LinkStatusLDRV(CAdapter *adapter)
    : LinkStatus(adapter), adapter_(adapter), port_(adapter->phyPort), tag_(kLinkTag)
{
    adapter_->addJsonObj(new JSONWriter(tag_));
}

// A read that fails is the getter's answer, with nothing written: its value
// would stand as a state the PHY never reported.
u32 LinkStatusLDRV::Read(u32 device, u32 reg, u16 *value)
{
    return adapter_->AQ_API_MDIO_ReadStatus(port_, device, reg, value);
}

// Shared body of the one-bit getters. The key is added for a clear bit too, as false, so a key
// that is absent after the call means the read failed.
u32 LinkStatusLDRV::AddFlag(const char *writerTag, const char *key, u32 device, u32 reg, unsigned bit)
{
    u16 value = 0;
    if (const u32 status = Read(device, reg, &value))
        return status;
    // The shift binds tighter than the mask: for bit 13, a value of 0x2000 gives 1 and so true.
    const bool on = (value >> bit & 1) != 0;
    Add(adapter_, writerTag, [&](JSONWriter &w) { w.AddKeyValue(key, on); });
    return 0;
}

u32 LinkStatusLDRV::GetANCapabilities()
{
    u16 value = 0;
    if (const u32 status = Read(kStatusAn, 0xC311, &value))
        return status;
    // Starts empty and is written even if neither bit is set, so no abilities shows as an empty
    // list. 0x00A0 has bits 7 and 5 set and gives both names; 0x0080 gives only "10G-KR".
    std::vector<std::string> abilities;
    if (value & 1u << 5)
        abilities.push_back("1G-KX");
    if (value & 1u << 7)
        abilities.push_back("10G-KR");
    Add(adapter_, kLinkTag, [&](JSONWriter &w) { w.AddKeyValue("CAPABILITIES", abilities); });
    return 0;
}

u32 LinkStatusLDRV::GetFECRequested() { return AddFlag(kLinkTag, "FEC-REQUEST", kStatusAn, 0xC312, 15); }
u32 LinkStatusLDRV::GetFECAbility() { return AddFlag(kLinkTag, "FEC-CAPABILITY", kStatusAn, 0xC312, 14); }
// RX-LINK, TX-READY, the speed, the mode and AUTO-NEG-COMPLETE all come from this one register,
// but each getter reads it again. The keys of one report can therefore show different moments.
u32 LinkStatusLDRV::GetRxLink() { return AddFlag(kLinkTag, "RX-LINK", kPhyXs, kConnection, 13); }
u32 LinkStatusLDRV::GetTxReady() { return AddFlag(kLinkTag, "TX-READY", kPhyXs, kConnection, 12); }
u32 LinkStatusLDRV::GetRxReadyStatus() { return AddFlag(kLaneTag, "RX-READY", kPmd, kPmdStatus, 0); }
u32 LinkStatusLDRV::GetFramelockStatus() { return AddFlag(kLaneTag, "FRAMELOCK-STATUS", kPmd, kPmdStatus, 1); }
u32 LinkStatusLDRV::GetStartupStatus() { return AddFlag(kLaneTag, "STARTUP-COMPLETE", kPmd, kPmdStatus, 2); }
u32 LinkStatusLDRV::GetTrainingStatus() { return AddFlag(kLaneTag, "TRAINING-FAILURE", kPmd, kPmdStatus, 3); }

u32 LinkStatusLDRV::GetANComplete()
{
    u16 value = 0;
    if (const u32 status = Read(kPhyXs, kConnection, &value))
        return status;
    // Bits 15 and 14 form one field that must be exactly 2. 0x8000 gives 2 and is complete, while
    // 0xC000 gives 3 and is not.
    const bool complete = (value >> 14 & 3) == 2;
    Add(adapter_, kLinkTag, [&](JSONWriter &w) { w.AddKeyValue("AUTO-NEG-COMPLETE", complete); });
    return 0;
}

u32 LinkStatusLDRV::AddText(const char *writerTag, const char *key, const char *text)
{
    Add(adapter_, writerTag, [&](JSONWriter &w) { w.AddKeyValue(key, text); });
    return 0;
}

u32 LinkStatusLDRV::GetLinkSpeed()
{
    u16 value = 0;
    if (const u32 status = Read(kPhyXs, kConnection, &value))
        return status;
    // 0x0300 gives index 3, "10G".
    return AddText(kLinkTag, "CURRENT-LINK-SPEED", kSpeeds[value >> 8 & 0xF]);
}

u32 LinkStatusLDRV::GetLinkMode()
{
    u16 value = 0;
    if (const u32 status = Read(kPhyXs, kConnection, &value))
        return status;
    // The field is five bits wide, 0 to 31, and ModeName answers "RSVD" for the values it has no
    // case for. 0x0010 shifted right by 3 is 2, "XFI".
    return AddText(kLinkTag, "CURRENT-LINK-MODE", ModeName(value >> 3 & 0x1F));
}

u32 LinkStatusLDRV::GetTRNState()
{
    u16 value = 0;
    if (const u32 status = Read(kPhyXs, kTraining, &value))
        return status;
    // 0x0040 gives index 4, "LINK_READY". The table has a slot for each of the 16 values.
    return AddText(kLaneTag, "TRN-STATE", kTrainingStates[value >> 4 & 0xF]);
}

u32 LinkStatusLDRV::getMacLinkUpStatus()
{
    u32 value = 0;
    // The return value is the link bit and not a status, so a failed read answers 0, the same as a
    // link that is down.
    if (adapter_->ReadMac(kMacLinkRegister, &value))
        return 0;
    return value >> 30 & 1;
}

u32 LinkStatusLDRV::LinkGetStatusLineSide()
{
    // The MAC link state is asked of PHY 0, the copper steps below of whichever PHY is current.
    Phy *first = adapter_->selectPhy(0u);
    CallPhyRole(first ? first->getMacLinkStatusObj() : nullptr, [](MacLinkStatus &m) { return m.GetLinkState(); });
    static const CopperGetter kCopperSteps[] = {
        &BaseTLinkStatus::GetPhysicalLayerStatus,   &BaseTLinkStatus::GetMDIXConnectionState,
        &BaseTLinkStatus::GetLinkPulseDetected,     &BaseTLinkStatus::GetCDRScheme,
        &BaseTLinkStatus::GetLocalReceiverStatus,   &BaseTLinkStatus::GetRemoteReceiverStatus,
        &BaseTLinkStatus::GetLinkPartnerFWRevision, &BaseTLinkStatus::GetMDIConnectionState,
        &BaseTLinkStatus::GetRFITrainingEventCount, &BaseTLinkStatus::GetEnergyDetect,
        &BaseTLinkStatus::GetPMDSignalAllPairs,     &BaseTLinkStatus::GetANCapabilities};
    // The array order is the order in which the steps run. The PHY is looked up inside the loop,
    // so a step that changes the current PHY affects the next one.
    for (CopperGetter step : kCopperSteps) {
        Phy *phy = adapter_->getCurrentPhy();
        CallPhyRole(phy ? phy->getBaseTLinkStatusObj() : nullptr, [&](BaseTLinkStatus &s) { return (s.*step)(); });
    }
    return 0;
}

u32 LinkStatusLDRV::LinkGetStatusHostSide()
{
    RunOnCurrent(adapter_, {&LinkStatus::GetANCapabilities, &LinkStatus::GetFECRequested, &LinkStatus::GetFECAbility,
                            &LinkStatus::GetLinkSpeed, &LinkStatus::GetLinkMode, &LinkStatus::GetANComplete,
                            &LinkStatus::GetTxReady, &LinkStatus::GetRxLink});
    return 0;
}

u32 LinkStatusLDRV::LaneGetStatusHostSide()
{
    RunOnCurrent(adapter_, {&LinkStatus::GetTRNState, &LinkStatus::GetRxReadyStatus, &LinkStatus::GetFramelockStatus,
                            &LinkStatus::GetStartupStatus, &LinkStatus::GetTrainingStatus});
    return 0;
}
