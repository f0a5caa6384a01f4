// LinkStatusQLLN: the link status of the QLLN external PHY, the OSML
// component read per lane and side: autonegotiation, FEC advertisement,
// partner abilities, link mode and speed code, block lock, and the packet
// generator's enables and counters. The MAC register getters and the FEC
// counters are not offered on this PHY.
#ifndef AGENT_PHY_LINK_STATUS_QLLN_H
#define AGENT_PHY_LINK_STATUS_QLLN_H

#include <string>

#include "link_status_osml.h"

class LinkStatusQLLN : public LinkStatusOSML {
public:
    explicit LinkStatusQLLN(CAdapter *adapter) : LinkStatusOSML(adapter) {}

    u32 GetANCapabilities() override;
    u32 GetLinkState() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetLocalFault() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetRemoteFault() override;
    u32 GetANEnable() override;
    u32 GetFECRequested() override;
    u32 GetFECAbility() override;
    u32 GetPcsLinkState() override;
    u32 GetPcsReadyState() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetMacReadyState() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetMacLinkSpeed() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetLaneStatus() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetLinkPartnerAbilities() override;
    // A refused lane or a failed read is no link seen: 0.
    u32 getPhyLinkUpStatus() override;
    u32 GetLinkBandwidth(std::string lane) override;
    // The packet block of the lane's speed; 1 for a lane without a speed.
    u32 GetPacketRegisterOffsets(u16 lane) override;
    u32 GetPacketStatus(std::string lane) override;
    u32 GetCurrentPhySpeed(u16 lane) override;
    u32 GetPCSBlockLock() override;
    u32 GetLinkMode(std::string &speed, std::string &mode, std::string &fec) override;
    u32 GetFECCounters(u16, std::string, u16) override { return ZEL_NOT_IMPLEMENTED; }
    using LinkStatusOSML::GetLinkMode;

    // The packet-block offset of a lane without a resolved speed: the packet
    // operations refuse such a lane.
    static constexpr u32 kNoPacketBlock = 1;

private:
    // The selected lane (or a lane text) checked against the lane count:
    // the side's autonegotiation base and PCS device.
    u32 Locate(const std::string &laneText, Site &site);
    u32 LocateSelected(Site &site);
    // Runs a writer at the selected lane's autonegotiation base.
    u32 AtSelected(u32 (LinkStatusOSML::*writer)(u32 anBase));
};

#endif
