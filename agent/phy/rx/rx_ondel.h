// The Ondel PHY's receive components. RxLinkCtrlOndel: receive polarity of
// a lane and forcing it into the KX or KX4 receive mode. RxStatusPhyOndel:
// signal detect, polarity and forced-mode flags, the received clock's
// offset in ppm, the far end's transmit taps, the vertical eye opening and
// the eye-height monitor fields. Lane texts are port lanes of the adapter's
// SerDes object, mapped to its physical lanes; lane numbers are physical
// lanes. Reports go to the first "RX-STATUS" object and to "VOM".
#ifndef AGENT_PHY_RX_ONDEL_H
#define AGENT_PHY_RX_ONDEL_H

#include <string>

#include "rx_link_ctrl.h"
#include "rx_status_phy.h"

class RxLinkCtrlOndel : public RxLinkCtrl {
public:
    // Registers "RX-STATUS" after the base's tags.
    explicit RxLinkCtrlOndel(CAdapter *adapter);

    u32 GetRxPolarity(std::string lane) override;
    u32 SetRxPolarity(std::string lane, bool normal) override;
    u32 SetForceKX(std::string lane, bool enable) override;
    u32 SetForceKX4(std::string lane, bool enable) override;

private:
    u32 Force(const std::string &lane, bool kx4, bool enable);
    // Checks the lane text (1 when bad) and reads the lane's polarity word.
    u32 ReadPolarity(const std::string &lane, u32 &address, u32 &word);
    CAdapter *adapter_;
    u32 port_;
};

class RxStatusPhyOndel : public RxStatusPhy {
public:
    // Registers "VOM" and "RX-STATUS" after the base's tag.
    explicit RxStatusPhyOndel(CAdapter *adapter);

    u32 GetAllRx(std::string lane) override;
    u32 GetVOM(std::string lane) override;
    u32 GetVOMImproved(u16 lane) override;
    u32 GetAllRxImproved(u16 lane) override;
    u32 GetPPM(u16 lane) override;
    u32 GetRemoteTXFFE(u16 lane) override;
    u32 GetEHM_info(u16 lane, bool first, _td_ehm_results *results) override;

private:
    CAdapter *adapter_;
    u32 port_;
};

// The physical lane of a port lane text of the adapter's SerDes object, or
// -1 (not decimal digits, too long, or not below the lane count).
int OndelPhysicalLane(CAdapter *adapter, const std::string &lane);

#endif
