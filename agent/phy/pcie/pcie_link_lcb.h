// What both PCIe link components over a link-control-block window (the OKL
// and the Ondel PHY's) share: the error-bit names of a status word, and the
// list of the operations both override, each over its own registers and
// fields, named in each class body.
#ifndef AGENT_PHY_PCIE_LINK_LCB_H
#define AGENT_PHY_PCIE_LINK_LCB_H

#include <cstddef>
#include <list>
#include <string>

#include "pcie_link.h"

namespace pcie_lcb {

// One error bit of a status register and its name.
struct BitText {
    u32 bit;
    const char *text;
};

// The names of the bits of the table set in the word, in the table's order.
template <size_t N> void AppendTexts(u32 word, const BitText (&table)[N], std::list<std::string> &errors)
{
    for (const BitText &entry : table) {
        if (word & (1u << entry.bit))
            errors.push_back(entry.text);
    }
}

} // namespace pcie_lcb

#define PCIE_LINK_LCB_OPERATIONS                                                                                       \
    u32 GetLinkNumber(int &linkNumber) override;                                                                       \
    u32 GetLinkACKTimer(float &timer) override;                                                                        \
    u32 GetCRCError(int &count) override;                                                                              \
    u32 ClearCRCError() override;                                                                                      \
    u32 GetRecoveryRXDetectStatus(u16 &status) override;                                                               \
    u32 ClearRecoveryRXDetectStatus() override;                                                                        \
    u32 GetAERUncorrectableErrorInfo(std::list<std::string> &errors) override;                                         \
    u32 GetAERCorrectableErrorInfo(std::list<std::string> &errors) override;                                           \
    u32 ClearAERErrors() override;                                                                                     \
    u32 ClearPhyLogicErrors() override;                                                                                \
    u32 GetReplayTimer(float &timer) override;                                                                         \
    u32 GetLaneReverseStatus(bool &reversed) override;                                                                 \
    u32 GetLinkCapability(u32 &capability) override;                                                                   \
    u32 GetReceiversDetected(std::list<int> &lanes) override;                                                          \
    u32 GetGen3PhasesCompletionInfo(std::list<int> &phases) override;                                                  \
    u32 GetLTSSMErrorInfo(std::list<std::string> &errors) override;                                                    \
    u32 GetFramingErrorInfo(std::list<std::string> &errors) override;                                                  \
    u32 SetPCIeLinkWidth(u32 width) override;                                                                          \
    u32 SetPCIeLinkASPMState(std::string state) override;                                                              \
    u32 SetLBErrCountStatus(bool enable) override;                                                                     \
    u32 GetLBErrCountStatus(bool &enabled) override;

#endif
