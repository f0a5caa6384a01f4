// The PCIe transmit component of a PHY: full-swing and low-frequency values
// of the local transmitter and of the link partner, and the equaliser
// coefficients negotiated per lane. The base answers "not implemented" for
// every form; the 100-gigabit PHY's variant has per-generation forms, the
// Ondel PHY's the single-generation ones.
#ifndef AGENT_PHY_PCIE_TX_H
#define AGENT_PHY_PCIE_TX_H

#include <string>

#include "phy_component.h"
#include "tx_param_records.h"

struct FS_LF_STATUS {
    u32 fullSwing;
    u32 lowFrequency;
    bool fullSwingLanesSynced;
    bool lowFrequencyLanesSynced;
};

class PCIeTx : public PhyComponentObject {
public:
    explicit PCIeTx(CAdapter *adapter) : adapter_(adapter) {}

    CAdapter *GetCurrentAdapter() const { return adapter_; }

    virtual u32 GetPartnerFsLf(FS_LF_STATUS &, FS_LF_STATUS &) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetFsLf(FS_LF_STATUS &, FS_LF_STATUS &) { return ZEL_NOT_IMPLEMENTED; }
    // negotiated: the coefficients negotiated for the lane, else the link
    // partner's.
    virtual u32 GetNegotiatedCoeffs(TXFFE_COEF &, u16, std::string, bool) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetPartnerFsLf(FS_LF_STATUS &) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetFsLf(FS_LF_STATUS &) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetNegotiatedCoeffs(TXFFE_COEF &, u16, bool) { return ZEL_NOT_IMPLEMENTED; }

private:
    CAdapter *adapter_;
};

// A coefficient register's word: pre-cursor bits 17:12, cursor 11:6,
// post-cursor 5:0, and -64 in the two places no transmitter fills.
TXFFE_COEF PCIeCoefficientsOfWord(u32 word);

// The 100-gigabit PHY's transmit component: FS/LF in LCB space 0, the
// coefficient registers in space 1, lanes 0 to 15, "GEN3" or "GEN4".
class PCIeTxOKL : public PCIeTx {
public:
    using PCIeTx::PCIeTx;
    using PCIeTx::GetFsLf;
    using PCIeTx::GetNegotiatedCoeffs;
    using PCIeTx::GetPartnerFsLf;

    u32 GetPartnerFsLf(FS_LF_STATUS &gen3, FS_LF_STATUS &gen4) override;
    u32 GetFsLf(FS_LF_STATUS &gen3, FS_LF_STATUS &gen4) override;
    u32 GetNegotiatedCoeffs(TXFFE_COEF &coef, u16 lane, std::string generation, bool negotiated) override;
};

// The Ondel PHY's transmit component over the LCB window, lanes 0 to 7.
class PCIeTxOndel : public PCIeTx {
public:
    using PCIeTx::PCIeTx;
    using PCIeTx::GetFsLf;
    using PCIeTx::GetNegotiatedCoeffs;
    using PCIeTx::GetPartnerFsLf;

    u32 GetPartnerFsLf(FS_LF_STATUS &fs) override;
    u32 GetFsLf(FS_LF_STATUS &fs) override;
    u32 GetNegotiatedCoeffs(TXFFE_COEF &coef, u16 lane, bool negotiated) override;
};

#endif
