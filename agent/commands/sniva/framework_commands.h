// The command node classes of the structured command framework, each with
// its execution style: the typed FW, MODULE-INFO, PACKET, SYSTEM, LANE and
// LINK nodes, the list-style FW, REG, SYSTEM and LINK nodes, the SUMMARY
// node, and the plain nodes that no tree creates. SUMMARY and LANE carry
// their operations; the other maps are filled as their operations land.
#ifndef AGENT_COMMANDS_SNIVA_FRAMEWORK_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_FRAMEWORK_COMMANDS_H

#include "operation_node.h"
#include "system_module_commands.h"

// A node class whose map stays empty until its operations are built.
#define SNIVA_EMPTY_NODE(Class, ...)                                                                                   \
    class Class : public __VA_ARGS__ {                                                                                 \
    public:                                                                                                            \
        SNIVA_NODE_CONSTRUCTOR(Class, __VA_ARGS__)                                                                     \
        void LoadFunctors() {}                                                                                         \
    };

SNIVA_EMPTY_NODE(FWCommand, TypedCommand<FWCommand>)
SNIVA_EMPTY_NODE(LinkCommand, TypedCommand<LinkCommand, LaneWords::Select>)
SNIVA_EMPTY_NODE(FwCommandImproved, ListCommand<FwCommandImproved>)
SNIVA_EMPTY_NODE(LinkCommandImproved, ListCommand<LinkCommandImproved>)
SNIVA_EMPTY_NODE(LinkANCommand, PlainCommand<LinkANCommand>)
SNIVA_EMPTY_NODE(LinkLocalFaultCommand, PlainCommand<LinkLocalFaultCommand>)
SNIVA_EMPTY_NODE(LinkRemoteFaultCommand, PlainCommand<LinkRemoteFaultCommand>)
SNIVA_EMPTY_NODE(MacCommand, PlainCommand<MacCommand>)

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
