// The PCIe link nodes: the typed PCIE-LINK, PCIE-SUMMARY and PCIE-DEVICE of
// the 40-gigabit and second PCIe-LTSSM families (system types 1, 2, 3 and
// 14) and the list-style PCIE-LINK of system types 16 and 17.
#ifndef AGENT_COMMANDS_SNIVA_PCIE_LINK_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_PCIE_LINK_COMMANDS_H

#include <string>

#include "operation_node.h"

class PCIeLinkCommand : public TypedCommand<PCIeLinkCommand, LaneWords::Select> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeLinkCommand, TypedCommand<PCIeLinkCommand, LaneWords::Select>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationRetrainLink(CommandWords &words);
    void OperationSetCurrentSpeed(CommandWords &words);
    void OperationSetAdvertizedCapability(CommandWords &words);
    void OperationResetAdvertizedCapability(CommandWords &words);
    void OperationGetAllMainStates(CommandWords &words);
    void OperationGetAllSubStates(CommandWords &words);
    void OperationGetAllExitArcs(CommandWords &words);
    void OperationSetLinkWidth(CommandWords &words);
    void OperationSecondaryBusReset(CommandWords &words);
    void OperationLinkDisable(CommandWords &words);
    void OperationPerformEq(CommandWords &words);
    void OperationSetASPMState(CommandWords &words);
    void OperationEnablePM(CommandWords &words);
    void OperationGetFramingErrors(CommandWords &words);
    void OperationGetLTSSMErrors(CommandWords &words);
    void OperationClearFramingErrors(CommandWords &words);
    void OperationClearLTSSMErrors(CommandWords &words);
};

class PCIeSummaryCommand : public TypedCommand<PCIeSummaryCommand, LaneWords::Select> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeSummaryCommand, TypedCommand<PCIeSummaryCommand, LaneWords::Select>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationClearElasticBuffer(CommandWords &words);
};

class PCIeDeviceCommand : public TypedCommand<PCIeDeviceCommand, LaneWords::Select> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeDeviceCommand, TypedCommand<PCIeDeviceCommand, LaneWords::Select>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationStartCounters(CommandWords &words);
    void OperationStopCounters(CommandWords &words);
    void OperationResetCounters(CommandWords &words);
    void OperationConfigureCounters(CommandWords &words);
};

class PCIeLinkCommandImproved : public ListCommand<PCIeLinkCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeLinkCommandImproved, ListCommand<PCIeLinkCommandImproved>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationSetLinkSpeed(CommandWords &words);
    void OperationDisableLBCount(CommandWords &words);
    void OperationRetrain(CommandWords &words);
    void OperationSetLinkWidth(CommandWords &words);
    void OperationSetASPMState(CommandWords &words);
    void OperationClearAERErrors(CommandWords &words);
    void OperationPerformEq(CommandWords &words);
    void OperationClear(CommandWords &words);

    // The error text of status for the operation; for status 1 a second
    // line follows.
    void ReportError(const std::string &op, u32 status);
};

#endif
