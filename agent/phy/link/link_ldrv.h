// The general link components of the LDRV copper PHY: LinkCtrlLDRV and
// LinkStatusLDRV. The host side (the system interface towards the MAC) is
// reached through the adapter's clause-45 access by port; the line side
// passes on to the current PHY's copper components.
#ifndef AGENT_PHY_LINK_LDRV_H
#define AGENT_PHY_LINK_LDRV_H

#include <string>

#include "link_ctrl.h"
#include "link_status.h"

class LinkCtrlLDRV : public LinkCtrl {
public:
    // A host-side edit whose register read fails answers that read's status
    // and writes nothing; one whose write fails answers the write's status.
    explicit LinkCtrlLDRV(CAdapter *adapter);
    u32 restartAn() override;
    // 1 for an ability other than "1G-KX" and "10G-KR" on the host side.
    u32 SetANCapabilities(std::string ability) override;
    u32 ResetANCapabilities(std::string ability) override;
    u32 SetANRestart(bool) override { return restartAn(); }
    u32 SetFECRequested(bool on) override;
    u32 SetFECAbility(bool on) override;

private:
    bool HostSide() const;
    u32 ChangeAbility(const std::string &ability, bool on);

    CAdapter *adapter_;
    u32 port_;
};

class LinkStatusLDRV : public LinkStatus {
public:
    // Registers "LINK-STATUS". A getter whose register read fails answers
    // that read's status and writes nothing; the reports go on past it.
    explicit LinkStatusLDRV(CAdapter *adapter);
    u32 GetANCapabilities() override;
    u32 GetFECRequested() override;
    u32 GetFECAbility() override;
    u32 GetTRNState() override;
    u32 GetLinkSpeed() override;
    u32 GetLinkMode() override;
    u32 GetANComplete() override;
    u32 GetRxLink() override;
    u32 GetTxReady() override;
    // 1 while the MAC link status register shows the link up, else 0.
    u32 getMacLinkUpStatus() override;
    u32 GetRxReadyStatus() override;
    u32 GetFramelockStatus() override;
    u32 GetStartupStatus() override;
    u32 GetTrainingStatus() override;
    u32 LinkGetStatusLineSide() override;
    u32 LinkGetStatusHostSide() override;
    u32 LaneGetStatusLineSide() override { return ZEL_NOT_IMPLEMENTED; }
    u32 LaneGetStatusHostSide() override;

private:
    // The MDIO read's status; 0 with the value in *value.
    u32 Read(u32 device, u32 reg, u16 *value);
    u32 AddFlag(const char *writerTag, const char *key, u32 device, u32 reg, unsigned bit);
    u32 AddText(const char *writerTag, const char *key, const char *text);

    CAdapter *adapter_;
    u32 port_;
    std::string tag_;
};

#endif
