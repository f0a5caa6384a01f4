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
    // Stores the adapter and port, registers "TRAINING-COEFF-LOG" and "RX-STATUS".
    void Attach(CAdapter *adapter);
    void Register();
    // The Ravesk equaliser read-outs the Ravesk class and the internal
    // variants share.
    u32 ReadFfe();
    u32 ReadDfe();
    u32 ReadTdfe();
    u32 ReadVga();

    CAdapter *adapter_ = nullptr;
    u32 port_ = 0;
    std::string tag_;
};

class RxStatusPhyRavesk : public virtual RxStatusPhyRavesk73 {
public:
    // A second "TRAINING-COEFF-LOG" and "RX-STATUS" writer.
    explicit RxStatusPhyRavesk(CAdapter *adapter);
    // "FFE-C0".."FFE-C2", all fields read before any key is written.
    u32 GetRXFFE() override { return ReadFfe(); }
    // "DFE-C0".."DFE-C4", likewise.
    u32 GetRXDFE() override { return ReadDfe(); }
    // The three TDFE registers read whole, then the twelve keys.
    u32 GetRXTDFE() override { return ReadTdfe(); }
    // "VGA-C1", "VGA-CALIB-COEFF", "VGA-OFFSET-COEFF", each after its read.
    u32 GetVGA() override { return ReadVga(); }

protected:
    RxStatusPhyRavesk() = default;
};

class RxStatusPhyRavesk73MLW : public virtual RxStatusPhyRavesk73 {
public:
    explicit RxStatusPhyRavesk73MLW(CAdapter *adapter);

protected:
    RxStatusPhyRavesk73MLW() = default;
};

// Internal variants; no PHY creates them. Slicer targets and calibrations
// are 10-bit sign-and-magnitude texts ("-0" kept), coefficients "0x"
// hexadecimal texts, signs 0 or 1.
class RxStatusPhyRavesk73Int : public virtual RxStatusPhyRavesk73 {
public:
    // One more "TRAINING-COEFF-LOG" and "RX-STATUS" writer.
    explicit RxStatusPhyRavesk73Int(CAdapter *adapter);
    u32 GetRXFFE() override { return ReadFfe(); }
    u32 GetRXDFE() override { return ReadDfe(); }
    u32 GetRXTDFE() override { return ReadTdfe(); }
    u32 GetVGA() override { return ReadVga(); }
    u32 GetSlicerTargetCalibration() override;
    u32 GetCurrentSlicerTarget() override;
    u32 GetDataSlicerCoef() override;
    u32 GetDataSlicerSign() override;
    u32 GetMonitorSlicerCoef() override;
    u32 GetMonitorSlicerSign() override;
    u32 GetERRPSlicerSign() override;
    u32 GetERRPSlicerCoef() override;
    u32 GetERRNSlicerCoef() override;
    u32 GetERRNSlicerSign() override;
    // "KR-PLL-LOCK" (0x074C) and "KX-PLL-LOCK" (0x084C), of port 0.
    u32 GetPLLLockStatus() override;
    u32 GetFFEOffsetAmplitude() override;
    u32 GetFFEOffsetReplica() override;
    u32 GetVGAGainOffset() override;

protected:
    RxStatusPhyRavesk73Int() = default;
};

class RxStatusPhyRaveskInt : public RxStatusPhyRavesk73Int {
public:
    explicit RxStatusPhyRaveskInt(CAdapter *adapter);
    // "VGA-C1" and "VGA-CAL" from one read of 0x44B0.
    u32 GetVGA() override;
    u32 GetSlicerTargetCalibration() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetCurrentSlicerTarget() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetDataSlicerCoef() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetDataSlicerSign() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetMonitorSlicerCoef() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetMonitorSlicerSign() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetERRPSlicerSign() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetERRPSlicerCoef() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetERRNSlicerCoef() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetERRNSlicerSign() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetPLLLockStatus() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetFFEOffsetAmplitude() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetFFEOffsetReplica() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetVGAGainOffset() override { return ZEL_NOT_IMPLEMENTED; }
};

class RxStatusPhyRavesk73MLWInt : public RxStatusPhyRavesk73Int, public RxStatusPhyRavesk73MLW {
public:
    explicit RxStatusPhyRavesk73MLWInt(CAdapter *adapter);
};

#endif
