// TxLinkCtrlOSML: the transmit-lane control of the Quillon external PHYs
// (OSML, and QLLN under its own class name): a lane's transmit polarity
// through the Quillon driver, on the side the adapter's host-side flag
// names. The internal variant registers a second "TX-STATUS" writer.
#ifndef AGENT_PHY_TX_LINK_CTRL_OSML_H
#define AGENT_PHY_TX_LINK_CTRL_OSML_H

#include <string>

#include "qxd.h"
#include "tx_link_ctrl.h"

class TxLinkCtrlOSML : public TxLinkCtrlWithStatus {
public:
    using TxLinkCtrlWithStatus::TxLinkCtrlWithStatus;

    // normal false inverts; the lane soft-resets after the change.
    u32 SetTxPolarity(std::string lane, bool normal) override;
    // "INVERT-POLARITY" into the adapter's "TX-STATUS".
    u32 GetTxPolarity(std::string lane) override;

private:
    // The record of the PHY the external type names (0xC86A0003 for another
    // type), the lane checked (1) and the side (3 line, 4 host).
    u32 Prepare(const std::string &laneText, u16 &lane, u16 &side);

    QXD_DEV *qxdDev_ = nullptr;
};

class TxLinkCtrlQLLN : public TxLinkCtrlOSML {
public:
    using TxLinkCtrlOSML::TxLinkCtrlOSML;
};

class TxLinkCtrlOSMLInt : public TxLinkCtrlOSML {
public:
    explicit TxLinkCtrlOSMLInt(CAdapter *adapter);
};

#endif
