// RxLinkCtrlOSML: the receive link control of the Quillon external PHYs
// (OSML, and QLLN under its own class name): the receive polarity of one
// lane through the Quillon driver; the loopback operations are not here.
#ifndef AGENT_PHY_RX_LINK_CTRL_OSML_H
#define AGENT_PHY_RX_LINK_CTRL_OSML_H

#include <string>

#include "qxd.h"
#include "rx_link_ctrl.h"

class RxLinkCtrlOSML : public RxLinkCtrl {
public:
    // Registers an "RX-STATUS" writer with the adapter.
    explicit RxLinkCtrlOSML(CAdapter *adapter);

    // Writes "INVERT-POLARITY" into the adapter's first "RX-STATUS" writer.
    u32 GetRxPolarity(std::string lane) override;
    // The flag is handed to the driver inverted, with a lane soft reset.
    u32 SetRxPolarity(std::string lane, bool flag) override;

protected:
    // Chooses the record by external type (0xC86A0003 for another type, 1
    // without the PHY object) and checks the lane (1 when refused).
    u32 Prepare(const std::string &laneText, u16 &lane);

    CAdapter *adapter_;
    u32 port_;
    QXD_DEV *qxdDev_ = nullptr;
};

class RxLinkCtrlQLLN : public RxLinkCtrlOSML {
public:
    using RxLinkCtrlOSML::RxLinkCtrlOSML;
};

#endif
