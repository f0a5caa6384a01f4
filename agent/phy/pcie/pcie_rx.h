// The PCIe receive component of a PHY: per SerDes lane, the receiver
// detection, the variable-gain amplifier, the continuous-time linear
// equaliser and a measured margin (VOM), each added as keys to the caller's
// JSON object. The base answers "not implemented"; the Ondel PHY's variant
// reads its LCB window and each lane's analog registers.
#ifndef AGENT_PHY_PCIE_RX_H
#define AGENT_PHY_PCIE_RX_H

#include "phy_component.h"

class JSONWriter;

class PCIeRx : public PhyComponentObject {
public:
    explicit PCIeRx(CAdapter *adapter) : adapter_(adapter) {}

    CAdapter *GetCurrentAdapter() const { return adapter_; }

    virtual u32 GetRxDetect(u8, JSONWriter &) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetCtle(u8, JSONWriter &) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetVGA(u8, JSONWriter &) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetVOM(u8, JSONWriter &) { return ZEL_NOT_IMPLEMENTED; }

private:
    CAdapter *adapter_;
};

// Lanes 0 to 7; the analog registers of lane n are at 0x1000 * n above
// lane 0's.
class PCIeRxOndel : public PCIeRx {
public:
    using PCIeRx::PCIeRx;

    u32 GetRxDetect(u8 lane, JSONWriter &json) override;
    u32 GetCtle(u8 lane, JSONWriter &json) override;
    u32 GetVGA(u8 lane, JSONWriter &json) override;
    // Sixteen margin measurements of 500 ms each; reports the mean of the
    // eighth and ninth as "VOM".
    u32 GetVOM(u8 lane, JSONWriter &json) override;

private:
    u32 ReadAnalog(u8 lane, u32 address, u32 &value);
    u32 WriteAnalog(u8 lane, u32 address, u32 value);
};

// One margin measurement's result from the raw words of 0x634 (a) and 0x630
// (b); 0 unless b's level is above a's.
double PCIeVomResult(u32 a, u32 b);

#endif
