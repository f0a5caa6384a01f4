// LinkStatusOndel: the link status of the Ondel PHY. Link, fault, ready and
// speed bits of the port's MAC link status, PCS status and link
// configuration registers; the PMD modes and local autonegotiation
// abilities; the per-lane SerDes states through the adapter's SerDes
// object; and the firmware's view of the link from the admin queue's
// get-link-status command. Everything goes into the adapter's
// "LINK-STATUS" (or "LANE-STATUS") object.
#ifndef AGENT_PHY_LINK_STATUS_ONDEL_H
#define AGENT_PHY_LINK_STATUS_ONDEL_H

#include <string>
#include <vector>

#include "link_status.h"

class LinkStatusOndel : public LinkStatus {
public:
    // Registers "PACKET-STATUS", "LANE-STATUS", "INTERRUPT-STATUS" and
    // "LINK-STATUS" after the base's tags.
    explicit LinkStatusOndel(CAdapter *adapter);

    u32 GetANCapabilities() override;
    u32 GetLinkState() override;
    u32 GetLocalFault() override;
    u32 GetRemoteFault() override;
    u32 GetANEnable() override;
    u32 GetFECRequested() override;
    u32 GetFECAbility() override;
    u32 GetPcsLinkState() override;
    u32 GetPcsReadyState() override;
    u32 GetMacReadyState() override;
    u32 GetForceLinkUp() override;
    u32 GetLinkSpeed() override;
    u32 GetLinkSpeedImproved() override;
    u32 GetMacLinkSpeed() override;
    u32 GetClause37AN() override;
    u32 GetPMDSpeed() override;
    u32 GetPCSEnabled() override;
    u32 GetPMDMode() override;
    u32 GetLaneStatus() override;
    u32 GetValidLinkModes(std::vector<std::string> &modes) override;
    u32 AQLinkStatus() override;
    u32 GetANCapabilitiesImproved() override;

protected:
    // Sends one 32-byte admin-queue descriptor without a buffer.
    virtual u32 SendAdminCommand(u8 (&descriptor)[32]);

private:
    enum class Reg { MacLink, Pcs, Config };
    // Reads the register; adds one flag (bit set, or clear when inverted).
    u32 Flag(Reg reg, u32 bit, const char *key, bool inverted = false);
    u32 Read(Reg reg, u32 &value);
    JSONWriter &Link();
    u32 Capabilities(const char *key, bool improved);
    u32 LinkSpeedAnswer(u32 status, const std::string &speed, const std::string &mode);

    CAdapter *adapter_;
    u32 port_;
};

#endif
