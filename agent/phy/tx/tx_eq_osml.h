// TxEqCtrlOSML: the transmit equaliser of the Quillon external PHYs (OSML,
// and QLLN through its own class name): the final taps of a lane as its
// SerDes holds them, the forced taps of the PHY's registers by the lane's
// speed code, forcing them (QLLN through the driver's call), and writing
// taps straight into the line-side SerDes. The internal variant registers
// one more "TX-STATUS" writer.
#ifndef AGENT_PHY_TX_EQ_OSML_H
#define AGENT_PHY_TX_EQ_OSML_H

#include <string>

#include "qxd.h"
#include "tx_eq_ctrl.h"

class TxEqCtrlOSML : public TxEqCtrl {
public:
    // Registers one further "TX-STATUS" writer beside the base's.
    explicit TxEqCtrlOSML(CAdapter *adapter);

    // "FINAL-CM1", "FINAL-C0", "FINAL-C1" of the lane's SerDes (negated
    // pre- and post-cursor on OSML), then, without autonegotiation, the
    // forced taps "FORCED-CM1", "FORCED-C0", "FORCED-C1".
    u32 getTxCoefs(std::string lane) override;
    // Forces the taps of one lane (127 keeps a tap on OSML), sets the update
    // bit and soft-resets the lane; on QLLN the driver does all of it.
    u32 setTxCoefs(PHY_PARAM param) override;
    u32 setForceTxCoefs(std::string, bool) override { return ZEL_NOT_IMPLEMENTED; }
    // Writes the taps into the lane's line-side SerDes, keeping its slew.
    u32 setSerdesTxCoefs(PHY_PARAM param) override;
    // The adapter's port number, taken at construction.
    u32 Port() const { return port_; }

private:
    // The record of the PHY the external type names; 0xC86A0003 for another
    // type, 1 without the PHY object. qlln tells which of the two it is.
    u32 LookUp(bool &qlln);
    // The register group and byte of a speed code; false (after "TXFFE
    // failed.\r\n") for a code without one.
    static bool GroupOf(u32 speed, u16 &first, unsigned &shift);
    u32 SpeedOf(u16 lane);
    u16 Side() const;

    CAdapter *adapter_;
    u32 port_;
    std::string tag_ = "TX-STATUS";
    QXD_DEV *qxdDev_ = nullptr;
};

class TxEqCtrlQLLN : public TxEqCtrlOSML {
public:
    using TxEqCtrlOSML::TxEqCtrlOSML;
};

// No PHY creates it: one more "TX-STATUS" writer, nothing overridden.
class TxEqCtrlOSMLInt : public TxEqCtrlOSML {
public:
    explicit TxEqCtrlOSMLInt(CAdapter *adapter);
    // The adapter and its port number, taken at construction.
    CAdapter *Adapter() const { return adapter_; }
    u32 Port() const { return port_; }

private:
    CAdapter *adapter_;
    u32 port_;
    std::string tag_ = "TX-STATUS";
};

#endif
