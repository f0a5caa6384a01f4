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

// Internal variant (no PHY creates it): the line side's shallow PCS, deep
// PCS and deep PMA loopbacks of a lane, placed by the lane's speed code.
class RxLinkCtrlOSMLInt : public RxLinkCtrlOSML {
public:
    // Registers a second "RX-STATUS" writer.
    explicit RxLinkCtrlOSMLInt(CAdapter *adapter);

    // "SHALLOW-PCS-LB", "DEEP-PCS-LB", "DEEP-PMA-LB" into "RX-STATUS".
    u32 GetPhyLoopback(std::string lane) override;
    // kind "SHALLOW-PCS-LB", "DEEP-PCS-LB" or "DEEP-PMA-LB" (exactly).
    u32 SetPhyLoopback(std::string lane, std::string kind, bool enable) override;
    using RxLinkCtrlOSML::GetPhyLoopback;
    using RxLinkCtrlOSML::SetPhyLoopback;

private:
    struct Loopbacks {
        u16 given;       // the lane as the caller named it
        u16 lane;        // the lane the registers are for (0 above 25G)
        u32 speed;       // the lane's speed code
        unsigned shallowBit;  // of 3.0xF010
        u16 deepPcs;     // a register of MMD 3
        u16 pma;         // a register of MMD 1
    };
    // The PHY, the line side, the lane and its speed code: 0, or the answer.
    // A speed code above 7 is left for the caller to refuse (with 1).
    u32 Locate(const std::string &laneText, Loopbacks &where);
};

class RxLinkCtrlQLLNInt : public RxLinkCtrlOSMLInt {
public:
    using RxLinkCtrlOSMLInt::RxLinkCtrlOSMLInt;
};

#endif
