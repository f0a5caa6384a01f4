// RxLinkCtrlRavesk73 and its variants: the receive link control of the
// Ravesk SerDes PHYs through the port's TESK registers: receive polarity
// (0x4A00 bit 1), signal detection (0x4200 bits 10 and 5) and the XGMII
// loopback (0x4010 bits 11 and 9 with 0x4E08 bit 17), into "RX-STATUS".
#ifndef AGENT_PHY_RX_LINK_CTRL_RAVESK73_H
#define AGENT_PHY_RX_LINK_CTRL_RAVESK73_H

#include <string>

#include "rx_link_ctrl.h"

class RxLinkCtrlRavesk73 : public RxLinkCtrl {
public:
    // Registers "RX-STATUS".
    explicit RxLinkCtrlRavesk73(CAdapter *adapter);

    u32 GetRxPolarity(std::string lane) override;
    // normal clears bit 1, else sets it.
    u32 SetRxPolarity(std::string lane, bool normal) override;
    // "SIGNAL-DETECT-KR", then "SIGNAL-DETECT-1G".
    u32 GetRxSignalDetect(std::string lane) override;
    // "XGMII-LOOPBACK": both registers carry it.
    u32 GetPhyLoopback() override;
    // Any kind text switches the XGMII loopback.
    u32 SetPhyLoopback(std::string kind, bool on) override;
    using RxLinkCtrl::GetPhyLoopback;
    using RxLinkCtrl::SetPhyLoopback;

protected:
    // Decimal digits whose value (not wrapped) is below the lane count; 0 or 1.
    u32 CheckLane(const std::string &lane);
    u32 Read(u32 reg, u32 &value);
    // The lane checked, then the register read.
    u32 ReadForLane(const std::string &lane, u32 reg, u32 &value);
    u32 Write(u32 reg, u32 value);
    void Put(const char *key, bool value);

    CAdapter *adapter_;
    u32 port_;
    std::string tag_ = "RX-STATUS";
};

class RxLinkCtrlRavesk : public RxLinkCtrlRavesk73 {
public:
    // A second "RX-STATUS" writer; lookups keep finding the first.
    explicit RxLinkCtrlRavesk(CAdapter *adapter);
};

class RxLinkCtrlRavesk73MLW : public RxLinkCtrlRavesk73 {
public:
    explicit RxLinkCtrlRavesk73MLW(CAdapter *adapter);
};

#endif
