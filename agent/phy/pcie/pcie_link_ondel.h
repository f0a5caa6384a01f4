// The PCIe link component of the Ondel PHY: the device side of the link on
// the adapter's PCIe core, through its link-control-block registers (link
// number and reversal, timers, CRC and receiver-detect counts, AER, LTSSM and
// framing errors with the first one marked, receivers, equalisation phases,
// width, ASPM and the leaky bucket's error counting).
#ifndef AGENT_PHY_PCIE_LINK_ONDEL_H
#define AGENT_PHY_PCIE_LINK_ONDEL_H

#include "pcie_link.h"

class PCIeLinkOndel : public PCIeLink {
public:
    explicit PCIeLinkOndel(CAdapter *adapter) : PCIeLink(adapter) {}

    u32 GetLinkNumber(int &linkNumber) override;
    u32 GetLinkACKTimer(float &timer) override;
    u32 GetCRCError(int &count) override;
    u32 ClearCRCError() override;
    u32 GetRecoveryRXDetectStatus(u16 &status) override;
    u32 ClearRecoveryRXDetectStatus() override;
    u32 GetAERUncorrectableErrorInfo(std::list<std::string> &errors) override;
    u32 GetAERCorrectableErrorInfo(std::list<std::string> &errors) override;
    u32 ClearAERErrors() override;
    u32 ClearPhyLogicErrors() override;
    u32 GetReplayTimer(float &timer) override;
    u32 GetLaneReverseStatus(bool &reversed) override;
    u32 GetLinkCapability(u32 &capability) override;
    u32 GetReceiversDetected(std::list<int> &lanes) override;
    u32 GetGen3PhasesCompletionInfo(std::list<int> &phases) override;
    u32 GetLTSSMErrorInfo(std::list<std::string> &errors) override;
    u32 GetFramingErrorInfo(std::list<std::string> &errors) override;
    u32 SetPCIeLinkWidth(u32 width) override;
    u32 SetPCIeLinkASPMState(std::string state) override;
    u32 SetLBErrCountStatus(bool enable) override;
    u32 GetLBErrCountStatus(bool &enabled) override;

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
