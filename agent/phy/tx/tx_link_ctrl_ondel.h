// The Ondel transmit-lane control: polarity per lane or per quad, the PCS
// and PMD mode report, and the forced transmit mode of a lane's quad, on
// side 0 of the TESK space and two MAC registers.
#ifndef AGENT_PHY_TX_LINK_CTRL_ONDEL_H
#define AGENT_PHY_TX_LINK_CTRL_ONDEL_H

#include <string>

#include "tx_link_ctrl.h"

class TxLinkCtrlOndel : public TxLinkCtrlWithStatus {
public:
    explicit TxLinkCtrlOndel(CAdapter *adapter) : TxLinkCtrlWithStatus(adapter) {}

    u32 GetTxPolarity(std::string lane) override;
    u32 SetTxPolarity(std::string lane, bool normal) override;
    u32 GetPcsPmdModeType(std::string lane) override;
    u32 SetForcedMode(std::string lane, bool enable, std::string mode) override;
    u32 GetForcedModeStatus(std::string lane) override;
    u32 GetTxPolarityImproved(u16 quad) override;

private:
    // Digits only, the value taken as 8 bits and below the lane count: the
    // quad serving the lane.
    bool LaneQuad(const std::string &lane, u32 &quad) const;
    u32 ReportPolarity(u32 quad);
    u32 Field(u32 reg, u32 msb, u32 lsb, u32 value);
    u32 Release(u32 reg);
};

#endif
