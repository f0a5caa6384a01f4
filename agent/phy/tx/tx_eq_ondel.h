// The Ondel transmit equaliser of the 40-gigabit family's SerDes: initial,
// forced and resulting taps of a lane (typed forms, the lane mapped to its
// quad by the adapter's SerDes object) or of a quad (the Improved forms),
// forced tap writes and the force switch, all on TESK side 0.
#ifndef AGENT_PHY_TX_EQ_ONDEL_H
#define AGENT_PHY_TX_EQ_ONDEL_H

#include <string>

#include "tx_eq_ctrl.h"

class HSS_Base;

class TxEqCtrlOndel : public TxEqCtrl {
public:
    explicit TxEqCtrlOndel(CAdapter *adapter);

    u32 getTxCoefs(std::string lane) override;
    u32 setTxCoefs(PHY_PARAM param) override;
    u32 setForceTxCoefs(std::string lane, bool enable) override;
    u32 getTxCoefsImproved(u16 quad) override;
    u32 setTxCoefsImproved(u16 quad, TXFFE_COEF coefficients) override;

private:
    // The SerDes object and the quad of a lane below its lane count.
    HSS_Base *Hss() const;
    bool QuadOfLane(unsigned lane, u32 &quad) const;
    u32 Read(u32 reg, u32 msb, u32 lsb, u32 &value);
    u32 Write(u32 reg, u32 msb, u32 lsb, u32 value);

    CAdapter *adapter_;
    u32 port_;
    std::string statusTag_;
};

#endif
