// The PCIe link component of the OKL PHY: the device side of the link on the
// 100-gigabit adapter's PCIe core, through link-control-block register space
// 0 and the adapter's own configuration space (AER status): error counters
// and lists, timers, retimers and receivers, Gen3/Gen4 equalisation phases,
// the leaky-bucket error monitor, width and ASPM.
#ifndef AGENT_PHY_PCIE_LINK_OKL_H
#define AGENT_PHY_PCIE_LINK_OKL_H

#include "pcie_link_lcb.h"

class PCIeLinkOKL : public PCIeLink {
public:
    explicit PCIeLinkOKL(CAdapter *adapter) : PCIeLink(adapter) {}

    PCIE_LINK_LCB_OPERATIONS
    // Beyond the link-control-block operations.
    u32 GetRetimerDetection(int &retimers) override;
    u32 GetGen4PhasesCompletionInfo(std::list<int> &phases) override;
    u32 SetLeakyBucketTrigger(std::list<std::string> speeds) override;
    u32 GetLBStatus(std::list<std::string> &triggers, std::list<std::string> &thresholds) override;
    u32 ClearLeakyBucketThresholdStatus() override;

private:
    u32 Read(u32 address, u32 &value);
    u32 Write(u32 address, u32 value);
    u32 Modify(u32 address, const WordChange &change);
    // Reads an LCB register and, on success, hands it to fill.
    template <typename Fill> u32 ReadThen(u32 address, Fill fill);
};

#endif
