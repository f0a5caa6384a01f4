// TxLinkCtrlRavesk73 and its subclasses: the port's transmit polarity
// (TESK 0x05500 bits 28..27) and DFX mode (TESK 0x5054 bits 6..5) in the
// port-relative SerDes registers.
#ifndef AGENT_PHY_TX_LINK_CTRL_RAVESK73_H
#define AGENT_PHY_TX_LINK_CTRL_RAVESK73_H

#include <string>

#include "tx_link_ctrl.h"

class TxLinkCtrlRavesk73 : public TxLinkCtrlWithStatus {
public:
    using TxLinkCtrlWithStatus::TxLinkCtrlWithStatus;

    // Lanes "0" to "3" (the register is the port's); normal clears both
    // polarity bits, otherwise both are set.
    u32 SetTxPolarity(std::string lane, bool normal) override;
    // "INVERT-POLARITY"; a field of 1 or 2 is reported as an error (1).
    u32 GetTxPolarity(std::string lane) override;
    // The lane text is not read; mode "DISABLED", "HALT-AT-LANE-INIT",
    // "INTERNAL-TX-TO-RX-LOOPBACK" or "COMPLIANCE".
    u32 SetDfxMode(std::string lane, std::string mode) override;
    // "DFX-MODE" with the mode's name.
    u32 GetDfxMode(std::string lane) override;

private:
    u32 Read(u32 reg, u32 &value);
    u32 Write(u32 reg, u32 value);
};

class TxLinkCtrlRavesk : public TxLinkCtrlRavesk73 {
public:
    using TxLinkCtrlRavesk73::TxLinkCtrlRavesk73;
};

class TxLinkCtrlRavesk73MLW : public TxLinkCtrlRavesk73 {
public:
    using TxLinkCtrlRavesk73::TxLinkCtrlRavesk73;
};

// No PHY creates it; it behaves as its base.
class TxLinkCtrlRavesk73Int : public TxLinkCtrlRavesk73 {
public:
    using TxLinkCtrlRavesk73::TxLinkCtrlRavesk73;
};

#endif
