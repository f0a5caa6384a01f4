// TxLinkCtrl: the transmit-lane control role of a PHY (link mode, transmit
// polarity, PCS/PMD report, forced and DFX modes), its 11 operations in slot
// order with their silent "not implemented" defaults; the status-tag part
// of the variants that report; the MeroPhy variant that sets the link mode;
// and the two empty transmit-status classes.
#ifndef AGENT_PHY_TX_LINK_CTRL_H
#define AGENT_PHY_TX_LINK_CTRL_H

#include <string>

#include "adapter_types.h"
#include "phy_component.h"

#define TX_LINK_CTRL_SLOTS(X)                                                                                          \
    X(u32, setMode, (_tdHSSMode), ZEL_NOT_IMPLEMENTED)                                                                 \
    X(u32, GetTxPolarity, (std::string /*lane*/), ZEL_NOT_IMPLEMENTED)                                                 \
    X(u32, SetTxPolarity, (std::string /*lane*/, bool /*normal*/), ZEL_NOT_IMPLEMENTED)                                \
    X(u32, GetTXFFE, (std::string /*lane*/), ZEL_NOT_IMPLEMENTED)                                                      \
    X(u32, GetPcsPmdModeType, (std::string /*lane*/), ZEL_NOT_IMPLEMENTED)                                             \
    X(u32, SetForcedMode, (std::string /*lane*/, bool /*enable*/, std::string /*mode*/), ZEL_NOT_IMPLEMENTED)          \
    X(u32, GetForcedModeStatus, (std::string /*lane*/), ZEL_NOT_IMPLEMENTED)                                           \
    X(u32, SetDfxMode, (std::string /*lane*/, std::string /*mode*/), ZEL_NOT_IMPLEMENTED)                              \
    X(u32, GetDfxMode, (std::string /*lane*/), ZEL_NOT_IMPLEMENTED)                                                    \
    X(u32, ErrorInjection, (std::string, std::string), ZEL_NOT_IMPLEMENTED)                                            \
    X(u32, GetTxPolarityImproved, (u16 /*quad*/), ZEL_NOT_IMPLEMENTED)

class TxLinkCtrl : public PhyComponentObject {
public:
    // Registers "TXLINKCTRL" with the adapter.
    explicit TxLinkCtrl(CAdapter *adapter);
    TX_LINK_CTRL_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 TX_LINK_CTRL_SLOTS(PHY_COUNT_SLOT) == 11, "the transmit-lane control has 11 operations");

// What the reporting variants add after the base: the adapter, its port
// number and the "TX-STATUS" object they register and fill.
class TxLinkCtrlWithStatus : public TxLinkCtrl {
public:
    explicit TxLinkCtrlWithStatus(CAdapter *adapter);

protected:
    CAdapter *adapter_;
    u32 port_;
    std::string statusTag_;
};

// The MeroPhy variant: KX and KX4 link modes through side 2 of the TESK
// space.
class TxLinkCtrlMeroPhy : public TxLinkCtrl {
public:
    explicit TxLinkCtrlMeroPhy(CAdapter *adapter) : TxLinkCtrl(adapter), adapter_(adapter) {}
    // Mode 3 or 4: "MODE:KX"/"MODE:KX4", then the mode word into 0x4C,
    // answering the write's status. Any other: "Error:Mode is not
    // supported", nothing written, 0.
    u32 setMode(_tdHSSMode mode) override;

private:
    CAdapter *adapter_;
};

// Transmit status of the MAC and of the PHY: nothing of their own.
class TxStatusMac {};
class TxStatusPhy {};

#endif
