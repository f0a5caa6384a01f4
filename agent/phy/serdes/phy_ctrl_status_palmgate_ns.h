// PhyCtrlStatusPalmGateNS: the SerDes control and status component of the
// PalmGateNS PHY. Transmit FFE and the receive equaliser are read and written
// in the SerDes lane registers of TESK space 2; the transmitter switch and
// test patterns go through the firmware's test programs.
#ifndef AGENT_PHY_PHY_CTRL_STATUS_PALMGATE_NS_H
#define AGENT_PHY_PHY_CTRL_STATUS_PALMGATE_NS_H

#include "phy_ctrl_status.h"

class JastroBitProg;

class PhyCtrlStatusPalmGateNS : public PhyCtrlStatus {
public:
    static constexpr u32 kTxffeBase = 0x88658, kRxEqBase = 0x88B34, kLastLane = 7;

    explicit PhyCtrlStatusPalmGateNS(CAdapter *adapter) : PhyCtrlStatus(adapter), adapter_(adapter) {}

    void setBitProgObj(JastroBitProg *bitProg) { bitProg_ = bitProg; }
    // Lanes 0-3 at base + lane x 0x2000, lanes 4-7 at base + 0x80000 +
    // (7 - lane) x 0x2000; the lane is the adapter's lane of the argument.
    u32 GetRegisterAddressBasedOnLane(u16 lane, u32 base);

    // The register operations below answer 0xC86A0003, touching nothing,
    // when the adapter's lane is above 7 (a port without a mapping).
    // Pre-cursor, main and post-cursor into bits 3:1, 9:4 and 13:10 with bit
    // 0 set and bits 31:14 kept; 1 for a value outside its field, and nothing
    // is written after a failed read.
    u32 SetDfxTxffeValues(u16 lane, TXFFE_COEF coefficients) override;
    u32 GetDfxTxffeDataAll(u16 lane, std::list<s32> &values) override;
    u32 SetDfxEnableTXSerdes(u16 lane, bool enable) override;
    // PRBS31 first, then the pattern; mode 1 enables, any other disables.
    u32 SetDfxPattern(u16 lane, std::string pattern, u32 mode) override;
    // 30 equaliser fields and eight TDFE positions.
    u32 GetDfxRxffeDataAll(u16 lane, std::list<std::pair<std::string, s32>> &values) override;

    // Bits msb..lsb, printed to standard output on the way.
    static u32 extractValue(u32 value, u16 msb, u16 lsb);

private:
    // The lane's register address, or 0xC86A0003 for a lane above 7.
    u32 LaneRegister(u16 lane, u32 base, u32 &address);

    JastroBitProg *bitProg_ = nullptr;
    CAdapter *adapter_;
};

#endif
