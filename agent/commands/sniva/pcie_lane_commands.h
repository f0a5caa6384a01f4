// The PCIE-RX and PCIE-TX nodes: the typed ones of system types 1, 2, 3 and
// 14, which read a lane's receive or transmit state and force transmit
// coefficients through the adapter's typed operations, and the list ones of
// system types 16 and 17, which hand their words to the adapter.
#ifndef AGENT_COMMANDS_SNIVA_PCIE_LANE_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_PCIE_LANE_COMMANDS_H

#include "operation_node.h"

// The last lane word's value is appended to the words of the handler.
class PCIeRxCommand : public TypedCommand<PCIeRxCommand, LaneWords::Append> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeRxCommand, TypedCommand<PCIeRxCommand, LaneWords::Append>)
    void LoadFunctors();

    void OperationGetStatus(CommandWords &words);
    void OperationGetVOM(CommandWords &words);
};

// The lane ("L:") and value ("E:") words are put in front of the words of
// the handler.
class PCIeTxCommand : public TypedCommand<PCIeTxCommand, LaneWords::CollectLE> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeTxCommand, TypedCommand<PCIeTxCommand, LaneWords::CollectLE>)
    void LoadFunctors();

    void OperationGetStatus(CommandWords &words);
    void OperationForceTXFFE(CommandWords &words);
    void OperationEnableForceTXFFE(CommandWords &words);
};

class PCIeRxCommandImproved : public ListCommand<PCIeRxCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeRxCommandImproved, ListCommand<PCIeRxCommandImproved>)
    void LoadFunctors();

    void OperationGetStatus(CommandWords &words);
    void OperationGetVom(CommandWords &words);
    void OperationGetEye(CommandWords &words);
};

class PCIeTxCommandImproved : public ListCommand<PCIeTxCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(PCIeTxCommandImproved, ListCommand<PCIeTxCommandImproved>)
    void LoadFunctors();

    void OperationGetStatus(CommandWords &words);
};

#endif
