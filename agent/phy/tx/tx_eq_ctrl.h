// TxEqCtrl: the transmit equaliser (TX FFE) role of a PHY, with its 27
// operations in slot order and their "not implemented" defaults, and the
// small equalisers that change little of it: MeroPhy (fixed tap writes),
// Jastro (silent refusals) and LDRV (one more status object).
#ifndef AGENT_PHY_TX_EQ_CTRL_H
#define AGENT_PHY_TX_EQ_CTRL_H

#include <string>

#include "phy_component.h"
#include "tx_param_records.h"

class JSONWriter;

// Sends "<name>() is not implemented\r\n"; 0xC86A0003.
u32 TxEqSaysNotImplemented(const char *name);

#define TXEQ_SILENT ZEL_NOT_IMPLEMENTED
// The operations in slot order.
#define TX_EQ_CTRL_SLOTS(X)                                                                                            \
    X(u32, getTxCoefs, (std::string /*lane*/), TxEqSaysNotImplemented("getTxCoefs"))                                   \
    X(u32, setTxCoefs, (PHY_PARAM), TxEqSaysNotImplemented("setTxCoefs"))                                              \
    X(u32, setForceTxCoefs, (std::string /*lane*/, bool), TXEQ_SILENT)                                                 \
    X(u32, print, (), TxEqSaysNotImplemented("print"))                                                                 \
    X(u32, print, (std::string /*tag*/), TxEqSaysNotImplemented("print"))                                              \
    X(u32, print, (OUTPUT_FORMAT), TxEqSaysNotImplemented("print"))                                                    \
    X(u32, print, (OUTPUT_FORMAT, std::string /*tag*/), TxEqSaysNotImplemented("print"))                               \
    X(u32, GetTxCalibrationData, (), TXEQ_SILENT)                                                                      \
    X(u32, setSerdesTxCoefs, (PHY_PARAM), TXEQ_SILENT)                                                                 \
    X(u32, get10GSFPCoeffs, (JSONWriter &), TXEQ_SILENT)                                                               \
    X(u32, get10GANCoeffs, (JSONWriter &), TXEQ_SILENT)                                                                \
    X(u32, get1GCoeffs, (JSONWriter &), TXEQ_SILENT)                                                                   \
    X(u32, get2p5GCoeffs, (JSONWriter &), TXEQ_SILENT)                                                                 \
    X(u32, SetTxffeStored1GKX, (PHY_PARAM), TXEQ_SILENT)                                                               \
    X(u32, SetTxffeStored1GSX, (PHY_PARAM), TXEQ_SILENT)                                                               \
    X(u32, SetTxffeStored1GLX, (PHY_PARAM), TXEQ_SILENT)                                                               \
    X(u32, SetTxffeStored10GSR, (PHY_PARAM), TXEQ_SILENT)                                                              \
    X(u32, SetTxffeStored10GLR, (PHY_PARAM), TXEQ_SILENT)                                                              \
    X(u32, SetTxffeBalanceLeg, (PHY_PARAM), TXEQ_SILENT)                                                               \
    X(u32, SetTxffeSFI10G, (PHY_PARAM), TXEQ_SILENT)                                                                   \
    X(u32, SetTxffe10GOpticalObs, (PHY_PARAM), TXEQ_SILENT)                                                            \
    X(u32, SetTxffe10GKRPreset, (PHY_PARAM), TXEQ_SILENT)                                                              \
    X(u32, SetTxffe10GKRInit, (PHY_PARAM), TXEQ_SILENT)                                                                \
    X(u32, SetTxffe10GKRObs, (PHY_PARAM), TXEQ_SILENT)                                                                 \
    X(u32, SetTxffe1GObs, (PHY_PARAM), TXEQ_SILENT)                                                                    \
    X(u32, getTxCoefsImproved, (u16 /*lane*/), TXEQ_SILENT)                                                            \
    X(u32, setTxCoefsImproved, (u16 /*lane*/, TXFFE_COEF), TXEQ_SILENT)

class TxEqCtrl : public PhyComponentObject {
public:
    // Registers "TXEQCTRL", then creates the "TX-STATUS" object and hands
    // it to the adapter (which keeps it).
    explicit TxEqCtrl(CAdapter *adapter);
    TX_EQ_CTRL_SLOTS(PHY_DECLARE_SLOT)

protected:
    // No adapter, tags or status object: the step of a shared virtual base.
    TxEqCtrl() = default;
    JSONWriter *statusWriter_ = nullptr;
};
static_assert(0 TX_EQ_CTRL_SLOTS(PHY_COUNT_SLOT) == 27, "the transmit equaliser has 27 operations");

// The status tag the transmit components fill.
inline const char *const kTxStatusTag = "TX-STATUS";

// The MeroPhy equaliser: the base's 27 operations, plus a read that leaves
// the taps alone and a write of fixed values into bank 2.
class TxEqCtrlMeroPhy : public TxEqCtrl {
public:
    explicit TxEqCtrlMeroPhy(CAdapter *adapter) : TxEqCtrl(adapter), adapter_(adapter) {}
    using TxEqCtrl::getTxCoefs;
    using TxEqCtrl::setTxCoefs;
    // 0, the record untouched.
    virtual u32 getTxCoefs(_tdCoefs &taps);
    // Writes 0x28A28A, then 0x280000, into 0x4490..0x449C of bank 2; 0.
    virtual u32 setTxCoefs(_tdCoefs taps);

private:
    CAdapter *adapter_;
};

// The PalmGateNS equaliser: reading and forcing refused without a text.
class TxEqCtrlJastro : public TxEqCtrl {
public:
    explicit TxEqCtrlJastro(CAdapter *adapter) : TxEqCtrl(adapter) {}
    u32 getTxCoefs(std::string) override { return ZEL_NOT_IMPLEMENTED; }
    u32 setTxCoefs(PHY_PARAM) override { return ZEL_NOT_IMPLEMENTED; }
};

// The LDRV equaliser: the base's behaviour with one more status object.
class TxEqCtrlLDRV : public TxEqCtrl {
public:
    explicit TxEqCtrlLDRV(CAdapter *adapter);

private:
    CAdapter *adapter_;
    u32 port_;
    std::string statusTag_;
};

#endif
