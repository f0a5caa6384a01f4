// The OR4223 transmit equaliser: the external PHY's taps of ports 0 to 3 in
// two 16-bit registers each, over the adapter's I2C access at the PHY's
// address. A tap given as 127 keeps its current value.
#ifndef AGENT_PHY_TX_EQ_OR4223_H
#define AGENT_PHY_TX_EQ_OR4223_H

#include <string>

#include "tx_eq_ctrl.h"

class TxEqCtrlOR4223 : public TxEqCtrl {
public:
    explicit TxEqCtrlOR4223(CAdapter *adapter);
    ~TxEqCtrlOR4223() override = default;

    // "FORCED-C0", "FORCED-CM1", "FORCED-C1" of the port (zeros without
    // registers or after a failed read); 0.
    u32 getTxCoefs(std::string lane) override;
    // Writes the given taps; 1 for a port without registers, a sum above 63
    // or a tap that does not fit its field; else the accesses' status.
    u32 setTxCoefs(PHY_PARAM param) override;

private:
    bool HasRegisters() const { return port_ <= 3; }
    u16 RegisterA() const;
    u16 RegisterB() const;
    // Read, replace the field's bits, write back.
    u32 WriteField(u16 reg, u16 mask, u8 shift, u8 value);

    CAdapter *adapter_;
    u32 port_;
    std::string statusTag_;
};

#endif
