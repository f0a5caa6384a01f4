// The command node classes of the structured command framework, each with
// its execution style: the typed FW, MODULE-INFO, PACKET, SYSTEM, LANE and
// LINK nodes, the list-style FW, REG, SYSTEM and LINK nodes, the SUMMARY
// node, and the plain nodes that no tree creates.
#ifndef AGENT_COMMANDS_SNIVA_FRAMEWORK_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_FRAMEWORK_COMMANDS_H

#include "fw_commands.h"
#include "link_commands.h"
#include "operation_node.h"
#include "system_module_commands.h"

// "SUMMARY": GET-STATUS, the adapter's summary report.
class SummaryCommand : public SummaryStyleCommand<SummaryCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(SummaryCommand, SummaryStyleCommand<SummaryCommand>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
};

// "LANE": GET-STATUS, the lane summary of the adapter (system type 19) or of
// its SerDes object.
class LaneCommand : public TypedCommand<LaneCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(LaneCommand, TypedCommand<LaneCommand>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
};

#endif
