// The root of the structured command tree and its children per system type:
// one table of child kinds (name, help text, class) and one row of kinds per
// system type, in creation order.
#include "sniva_command.h"

#include <array>

#include "adapter.h"
#include "framework_commands.h"
#include "function_info.h"
#include "pcie_rxtx_commands.h"
#include "zel_status.h"

namespace {

template <class Node>
ICommand *MakeNode(const std::string &name, const std::string &help, CFunctionInfo *result, ICommand *parent,
                   void *selector)
{
    return new Node(name, help, result, parent, selector);
}

const SnivaChild kSummary = {
    "SUMMARY", "Summary command gives information for Corvane Ethernet Lumivor Summary Tab", MakeNode<SummaryCommand>};
const SnivaChild kSummaryTwoBlanks = {
    "SUMMARY", "Summary command  gives information for Corvane Ethernet Lumivor Summary Tab", MakeNode<SummaryCommand>};
const SnivaChild kModuleInfo = {"MODULE-INFO", "Module for plugged-in hardware module related operations",
                                MakeNode<ModuleInfoCommand>};
const SnivaChild kLink = {"LINK", "Module for link related operations", MakeNode<LinkCommand>};
const SnivaChild kLinkList = {"LINK", "Module for link related operations", MakeNode<LinkCommandImproved>};
const SnivaChild kLane = {"LANE", "Module for lane related operations", MakeNode<LaneCommand>};
const SnivaChild kTx = {"TX", "Gives information for Corvane Ethernet Lumivor TX Tab", MakeNode<TxCommand>};
const SnivaChild kTxList = {"TX", "Gives information for Corvane Ethernet Lumivor TX Tab", MakeNode<TxCommandImproved>};
const SnivaChild kRx = {"RX", "Gives information for Corvane Ethernet Lumivor RX Tab", MakeNode<RxCommand>};
const SnivaChild kRxList = {"RX", "Gives information for Corvane Ethernet Lumivor RX Tab", MakeNode<RxCommandImproved>};
const SnivaChild kPcieLink = {"PCIE-LINK", "PCIe link related operations e.g. get link status, retrain link etc.",
                              MakeNode<PCIeLinkCommand>};
const SnivaChild kPcieSummary = {"PCIE-SUMMARY", "PCIe summary related operations e.g. get status etc.",
                                 MakeNode<PCIeSummaryCommand>};
const SnivaChild kPcieDevice = {"PCIE-DEVICE", "PCIe device related operations e.g. get status etc.",
                                MakeNode<PCIeDeviceCommand>};
const SnivaChild kPcieTx = {"PCIE-TX", "PCIe Tx related operations e.g. get status etc.", MakeNode<PCIeTxCommand>};
const SnivaChild kPcieRx = {"PCIE-RX", "PCIe Rx related operations e.g. get status etc.", MakeNode<PCIeRxCommand>};
const SnivaChild kLtssm = {"LTSSM-LOGGER", "PCIePHY LTSSM logger related operations", MakeNode<LTSSMLoggerCommand>};
const SnivaChild kSystem = {"SYSTEM", "System command gives information for Corvane Ethernet Lumivor System Tab",
                            MakeNode<SystemCommand>};
const SnivaChild kFw = {"FW", "FW command gives information for Corvane Ethernet Lumivor FW Tab", MakeNode<FWCommand>};
const SnivaChild kPacket = {"PACKET", "PACKET command gives information for Corvane Ethernet Lumivor PACKET Tab",
                            MakeNode<PacketCommand>};
const SnivaChild kAdminq = {"ADMINQ", "Module for Admin Queue control and status", MakeNode<AdminQCommand>};
const SnivaChild kPcieLinkList = {"PCIE-LINK", "Module for control and status of PCIe link operations",
                                  MakeNode<PCIeLinkCommandImproved>};
const SnivaChild kPcieTxList = {"PCIE-TX", "Module for control and status of PCIe TX operations",
                                MakeNode<PCIeTxCommandImproved>};
const SnivaChild kPcieRxList = {"PCIE-RX", "Module for control and status of PCIe RX operations",
                                MakeNode<PCIeRxCommandImproved>};
const SnivaChild kLtssmList = {"LTSSM-LOGGER", "Module for control and status of LTSSM Logger",
                               MakeNode<LTSSMLoggerCommandImproved>};
const SnivaChild kReg = {"REG", "Module for register read/write operations", MakeNode<RegCommand>};
const SnivaChild kFwList = {"FW", "Module for firmware related operations", MakeNode<FwCommandImproved>};
const SnivaChild kSystemList = {"SYSTEM", "Module for system related operations", MakeNode<SystemCommandImproved>};

using ChildRow = std::vector<const SnivaChild *>;

// The twelve children of the Ondel adapters without a SYSTEM and FW node.
const ChildRow kOndelChildren = {&kSummary,   &kModuleInfo,  &kLink,        &kLane,    &kTx,     &kRx,
                                 &kPcieLink,  &kPcieSummary, &kPcieDevice,  &kPcieTx,  &kPcieRx, &kLtssm};

ChildRow Concat(ChildRow row, const ChildRow &more)
{
    row.insert(row.end(), more.begin(), more.end());
    return row;
}

// Index = system type.
const std::array<ChildRow, 21> &ChildTable()
{
    static const ChildRow kRavesk = {&kSummaryTwoBlanks, &kModuleInfo, &kLink, &kTx, &kRx, &kLane};
    static const ChildRow kRavesk73 = {&kLink, &kModuleInfo, &kTx, &kRx, &kSummary, &kFw, &kLane};
    static const std::array<ChildRow, 21> table = {
        ChildRow{},
        kOndelChildren,
        kOndelChildren,
        Concat(kOndelChildren, {&kSystem, &kFw}),
        kRavesk,
        kRavesk,
        kRavesk73, kRavesk73, kRavesk73, kRavesk73, kRavesk73, kRavesk73, kRavesk73, kRavesk73,
        ChildRow{&kLink, &kModuleInfo, &kRx, &kSummary, &kPcieLink, &kPcieSummary, &kPcieDevice, &kPcieTx, &kPcieRx,
                 &kLtssm},
        ChildRow{&kLink, &kModuleInfo, &kPacket, &kTx, &kRx, &kSummary, &kSystem},
        ChildRow{&kSummary, &kAdminq, &kPcieLinkList, &kPcieTxList, &kPcieRxList, &kLtssmList, &kReg, &kFwList,
                 &kLinkList, &kTxList, &kRxList},
        ChildRow{&kLinkList, &kRxList, &kTxList, &kPcieLinkList, &kPcieTxList, &kPcieRxList, &kSummary,
                 &kSystemList},
        ChildRow{&kTxList},
        ChildRow{&kTxList, &kSummary, &kLinkList, &kReg, &kFwList, &kRxList, &kAdminq, &kLane},
        ChildRow{&kRxList, &kSummary, &kLinkList, &kTxList},
    };
    return table;
}

} // namespace

const std::vector<const SnivaChild *> &SnivaChildrenOf(u32 systemType)
{
    static const ChildRow kNone;
    return systemType < ChildTable().size() ? ChildTable()[systemType] : kNone;
}

SnivaCommand::SnivaCommand(const std::string &name, const std::string &help, CFunctionInfo *result, ICommand *parent,
                           void *selector, vtclInterp *interp)
    : IInvoker(name, help, result, parent, selector, interp)
{
    LoadCommands();
}

void SnivaCommand::LoadCommands()
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(GetCmdErrorMessage(ZEL_INVALID_ADAPTER_HANDLE, "NONE"));
        return;
    }
    const ChildRow &children = SnivaChildrenOf(adapter->getSystemType());
    if (children.empty()) {
        AddError("Unable to identify system type.");
        return;
    }
    for (const SnivaChild *child : children)
        AddChild(child->make(child->name, child->help, GetResult(), this, GetSelector()));
}
