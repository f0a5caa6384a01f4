// The PCIe link component of the Ondel PHY: the device side of the link on
// the adapter's PCIe core, through its link-control-block registers (link
// number and reversal, timers, CRC and receiver-detect counts, AER, LTSSM and
// framing errors with the first one marked, receivers, equalisation phases,
// width, ASPM and the leaky bucket's error counting).
#ifndef AGENT_PHY_PCIE_LINK_ONDEL_H
#define AGENT_PHY_PCIE_LINK_ONDEL_H

#include "pcie_link_lcb.h"

class PCIeLinkOndel : public PCIeLink {
public:
    explicit PCIeLinkOndel(CAdapter *adapter) : PCIeLink(adapter) {}

    PCIE_LINK_LCB_OPERATIONS

private:
    u32 Read(u32 address, u32 &value);
    u32 Write(u32 address, u32 value);
    // Reads the register, changes it and writes it back.
    template <typename Change> u32 Modify(u32 address, Change change);
};

// The LTSSM error names by bit (0 to 29), shared with the 100-gigabit PHY.
extern const char *const kPCIeLtssmErrorNames[30];
// The framing error names by bit (0 to 11).
extern const char *const kPCIeFramingErrorNames[12];

#endif
