// RxStatusPhyRavesk73 and its variants: the receive status of the Ravesk
// SerDes PHYs: the link-training coefficient log of the port as four
// nested objects of "TRAINING-COEFF-LOG", the line-side receive-status
// sequence over the current PHY's components into "RX-STATUS", and, on
// RxStatusPhyRavesk (over a virtual base), the VGA, FFE, DFE and TDFE
// equaliser read-outs with their signs by field width.
#ifndef AGENT_PHY_RX_STATUS_PHY_RAVESK73_H
#define AGENT_PHY_RX_STATUS_PHY_RAVESK73_H

#include <string>

#include "rx_status_phy.h"

class RxStatusPhyRavesk73 : public RxStatusPhy {
public:
    // Registers "TRAINING-COEFF-LOG" and "RX-STATUS" after "RXSTATUS".
    explicit RxStatusPhyRavesk73(CAdapter *adapter);
    virtual ~RxStatusPhyRavesk73() = default;

    // The receive link control's read-outs, then every receive-status
    // read-out of the current PHY; 0 after the lane check.
    u32 RxGetStatusLineSide(std::string lane) override;
    u32 RxGetStatusHostSide(std::string) override { return ZEL_NOT_IMPLEMENTED; }
    // Sets bit 18 of 0x4B68; with the link up the 32 log fields; else 0xC86A2008.
    u32 GetTrainingCoeffLogs(std::string lane) override;
    using RxStatusPhy::GetRXDFE;
    using RxStatusPhy::GetRXFFE;
    using RxStatusPhy::GetRXTDFE;
    using RxStatusPhy::GetVGA;
    u32 GetVGA() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetRXFFE() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetRXDFE() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetRXTDFE() override { return ZEL_NOT_IMPLEMENTED; }

protected:
    // No adapter, port 0, no writers: the step of the derived classes.
    RxStatusPhyRavesk73() = default;
    // Decimal digits whose value is below the lane count (refused, not
    // wrapped, past 8 bits); 0 or 1.
    u32 CheckLane(const std::string &lane);
    u32 Read(u32 reg, u32 msb, u32 lsb, u32 &value);
    void Register();

    CAdapter *adapter_ = nullptr;
    u32 port_ = 0;
    std::string tag_;
};

class RxStatusPhyRavesk : public virtual RxStatusPhyRavesk73 {
public:
    // A second "TRAINING-COEFF-LOG" and "RX-STATUS" writer.
    explicit RxStatusPhyRavesk(CAdapter *adapter);
    // "FFE-C0".."FFE-C2", all fields read before any key is written.
    u32 GetRXFFE() override;
    // "DFE-C0".."DFE-C4", likewise.
    u32 GetRXDFE() override;
    // The three TDFE registers read whole, then the twelve keys.
    u32 GetRXTDFE() override;
    // "VGA-C1", "VGA-CALIB-COEFF", "VGA-OFFSET-COEFF", each after its read.
    u32 GetVGA() override;

protected:
    RxStatusPhyRavesk() = default;
};

class RxStatusPhyRavesk73MLW : public virtual RxStatusPhyRavesk73 {
public:
    explicit RxStatusPhyRavesk73MLW(CAdapter *adapter);

protected:
    RxStatusPhyRavesk73MLW() = default;
};

#endif
