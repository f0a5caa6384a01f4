// The "ADMINQ" node of the structured command tree (system types 16 and
// 19): one operation, "SEND", which hands the typed descriptor and buffer
// to the adapter's raw admin-queue command.
#ifndef AGENT_COMMANDS_ADMIN_QUEUE_NODE_H
#define AGENT_COMMANDS_ADMIN_QUEUE_NODE_H

#include "operation_node.h"

class AdminQCommand : public OperationTable<AdminQCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(AdminQCommand, OperationTable<AdminQCommand>)
    // "SEND" for an adapter of system type 16 or 19; without an adapter the
    // unsupported-adapter error.
    void LoadFunctors();
    // A help request after "SEND" that the adapter cannot answer is named
    // "ADMINQ ".
    void Execute(CommandWords &words) override { ExecuteList(words, HelpFailure::RecordGroup); }

private:
    void OperationSendOpcode(CommandWords &words);
};

#endif
