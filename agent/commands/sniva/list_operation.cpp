// The report of one list-style operation.
#include "list_operation.h"

#include "command_node.h"
#include "function_info.h"
#include "zel_status.h"

u32 RunListOperation(CAdapter *adapter, CFunctionInfo *result, const std::string &op, ListShape shape,
                     const std::function<u32(CAdapter &, std::string &)> &call)
{
    if (!adapter) {
        if (result)
            result->AddError(ICommand::GetCmdErrorMessage(ZEL_NOT_IMPLEMENTED, op));
        return ZEL_NOT_IMPLEMENTED;
    }
    std::string text;
    const u32 status = call(*adapter, text);
    if (!result)
        return status;
    if (status != 0)
        result->AddError(ICommand::GetCmdErrorMessage(status, op));
    else if (shape == ListShape::Reading)
        result->AddResult(text);
    return status;
}
