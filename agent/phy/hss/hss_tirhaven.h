// HSS_Tirhaven: the SerDes helper of the second PCIe-LTSSM family. It touches
// no register itself: the time to link goes to the current PHY's time-to-
// link component, the link status, autonegotiation restart and capabilities
// to its copper (BaseT) link components; the host side has none of them.
// Every other operation keeps the base's answer.
#ifndef AGENT_PHY_HSS_TIRHAVEN_H
#define AGENT_PHY_HSS_TIRHAVEN_H

#include "hss_base.h"
#include "hss_phy_forward.h"

class CAdapter;

class HSS_Tirhaven : public HSS_Base {
public:
    explicit HSS_Tirhaven(CAdapter *owner);

    using HSS_Base::GetTTL;
    // The component's measurement with the fixed parameters (the time-out
    // and stable arguments are not used); 0.
    HSS_PHY_TTL_OPERATION(HSS_PHY_DECLARE_FORWARDED)
    u32 GetTTL(u64 timeout, u64 stable) override;
    // The MAC link state, then the copper status getters in their order,
    // all into "LINK-STATUS"; its text, 0xC86A0003 for an empty object.
    u32 LinkGetStatus(std::string &out) override;
    u32 RestartAN() override;
    u32 SetCapability(std::string capability) override;
    u32 ResetCapability(std::string capability) override;

    CAdapter *adapter = nullptr;
};

#endif
