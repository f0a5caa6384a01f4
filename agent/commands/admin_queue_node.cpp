// The "ADMINQ" node: registration of "SEND" and its call of the adapter.
#include "admin_queue_node.h"

#include "adapter.h"
#include "list_operation.h"

void AdminQCommand::LoadFunctors()
{
    const u32 type = ListSystemType();
    if (type == 16 || type == 19)
        Register("SEND", &AdminQCommand::OperationSendOpcode);
}

void AdminQCommand::OperationSendOpcode(CommandWords &words)
{
    const std::list<std::string> copy(words.begin(), words.end());
    RunListOperation(ResolveAdapter(), GetResult(), "ADMINQ SEND ", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.SendAdminQueueCommand(copy, text); });
}
