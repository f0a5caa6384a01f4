// The PCIe link component of a PHY: what it reports and changes of the PCI
// Express link between the adapter and the port above it. The base answers
// "not implemented" for the device-side operations a PHY variant supplies and
// implements the upstream-port operations itself, on the bridge's PCI Express
// capability (dwords 3, 4 and 12: Link Capabilities, Link Control/Status,
// Link Control 2/Status 2).
#ifndef AGENT_PHY_PCIE_LINK_H
#define AGENT_PHY_PCIE_LINK_H

#include <functional>
#include <list>
#include <string>

#include "phy_component.h"

// The device-side operations, in slot order: X(name, parameters). Each
// answers 0xC86A0003 in the base.
#define PCIE_LINK_DEVICE_SLOTS(X)                                                                                      \
    X(GetLinkNumber, (int &))                                                                                \
    X(GetLinkACKTimer, (float &))                                                                                 \
    X(GetCRCError, (int &))                                                                                       \
    X(ClearCRCError, ())                                                                                               \
    X(GetRecoveryRXDetectStatus, (u16 &))                                                                        \
    X(ClearRecoveryRXDetectStatus, ())                                                                                 \
    X(GetAERUncorrectableErrorInfo, (std::list<std::string> &))                                                 \
    X(GetAERCorrectableErrorInfo, (std::list<std::string> &))                                                   \
    X(ClearAERErrors, ())                                                                                              \
    X(ClearPhyLogicErrors, ())                                                                                         \
    X(GetReplayTimer, (float &))                                                                                  \
    X(GetLaneReverseStatus, (bool &))                                                                          \
    X(GetLinkCapability, (u32 &))                                                                           \
    X(GetRetimerDetection, (int &))                                                                            \
    X(GetReceiversDetected, (std::list<int> &))                                                                  \
    X(GetGen3PhasesCompletionInfo, (std::list<int> &))                                                          \
    X(GetGen4PhasesCompletionInfo, (std::list<int> &))                                                          \
    X(GetLTSSMErrorInfo, (std::list<std::string> &))                                                            \
    X(GetFramingErrorInfo, (std::list<std::string> &))                                                          \
    X(GetLBErrorStatus, (std::string, bool &))                                                              \
    X(SetPCIeLinkWidth, (u32))                                                                                   \
    X(SetPCIeLinkASPMState, (std::string))

#define PCIE_LINK_LEAKY_BUCKET_SLOTS(X)                                                                                \
    X(SetLBErrCountStatus, (bool))                                                                              \
    X(SetLeakyBucketTrigger, (std::list<std::string>))                                                        \
    X(GetLBErrCountStatus, (bool &))                                                                            \
    X(GetLBStatus, (std::list<std::string> &, std::list<std::string> &))                              \
    X(ClearLeakyBucketThresholdStatus, ())

#define PCIE_LINK_DECLARE_DEFAULT(name, params)                                                                        \
    virtual u32 name params { return ZEL_NOT_IMPLEMENTED; }

class PCIeLink : public PhyComponentObject {
public:
    explicit PCIeLink(CAdapter *adapter) : adapter_(adapter) {}

    CAdapter *GetCurrentAdapter() const { return adapter_; }

    PCIE_LINK_DEVICE_SLOTS(PCIE_LINK_DECLARE_DEFAULT)
    // Target Link Speed of the upstream port (2.5, 5, 8 or 16 GT/s, among the
    // speeds it supports), then Retrain Link; nothing waits for the retrain.
    virtual u32 SetPCIeLinkSpeed(float speed);
    PCIE_LINK_LEAKY_BUCKET_SLOTS(PCIE_LINK_DECLARE_DEFAULT)
    // Sets Retrain Link in the upstream port's Link Control.
    virtual u32 RetrainLink();
    // What the upstream port can do: link-active reporting, speeds, widths
    // and ASPM states ("NO-SUPPORT" always last), appended to the lists.
    virtual u32 GetRootCapability(bool &linkActiveReporting, std::list<float> &speeds, std::list<int> &widths,
                                  std::list<std::string> &aspmStates);
    // The upstream port's current speed, negotiated width and ASPM control.
    virtual u32 GetLinkStatusRoot(float &speed, u32 &width, std::string &aspm);
    virtual u32 GetDataLinkLayerActiveReportingCapability(bool &capable);
    virtual u32 GetDataLinkLayerStatus(bool &active);

protected:
    // The upstream port's PCI Express capability dword; the write leaves
    // the status half's write-one-to-clear bits alone.
    u32 ReadRoot(u32 dword, u32 &value);
    u32 WriteRoot(u32 dword, u32 value);
    // ASPM on both ends of the link: "DISABLED" clears both ASPM controls,
    // the adapter's first; "L1" enables L1 alone, the upstream port's first.
    // modifyAdapter reads the adapter's ASPM control word, applies the change
    // and writes it back. Any other state answers 1 with nothing touched.
    // 0 when the upstream port offers the speed (or, with speed 0, the
    // width), 1 when not, or GetRootCapability's failure.
    u32 RootOffers(float speed, u32 width);
    using WordChange = std::function<u32(u32)>;
    u32 SetAspmBothEnds(const std::string &state, const std::function<u32(const WordChange &)> &modifyAdapter);

private:
    CAdapter *adapter_;
};

#undef PCIE_LINK_DECLARE_DEFAULT

// The ASPM texts by two-bit code.
const char *PCIeAspmText(u32 code);

#endif
