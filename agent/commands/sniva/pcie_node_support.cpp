// The adapter call of a typed PCIe logger, receive or transmit operation
// and the texts of its outcome.
#include "pcie_node_support.h"

#include "adapter_list.h"
#include "adapter_selection.h"
#include "function_info.h"
#include "zel_status.h"

const TypedEndings kCommandEndings = {
    " command failed. Invalid input.",
    " command not implemented.",
    " command failed.",
};
const TypedEndings kLaneEndings = {
    " failed. Missing or invalid LANE input.",
    " command not implemented.",
    " failed.",
};
const TypedEndings kEnableEndings = {
    " failed. Invalid input.",
    " command not implemented.",
    " failed",
};
const TypedEndings kLogRecordEndings = {
    " command failed. Invalid input.",
    " command not implemented.",
    " command failed.",
    true,
};

std::string TypedErrorText(const std::string &group, const std::string &operation, u32 status,
                           const TypedEndings &endings)
{
    const std::string op = "SNIVA " + group + " " + operation;
    if (status == kPcieAccessTimedOut && endings.timeoutText)
        return "Operation timed out. " + op + " failed.";
    if (status == ZEL_INVALID_PARAMETER)
        return op + endings.invalid;
    if (status == ZEL_NOT_IMPLEMENTED)
        return op + endings.notImplemented;
    return op + endings.failed;
}

std::string TakeWordOrNone(CommandWords &words)
{
    if (words.empty())
        return "NONE";
    std::string word = words.front();
    words.pop_front();
    return word;
}

void RunTypedOperation(const ICommand &node, const std::string &operation, bool addsText,
                       const TypedEndings &endings, const AdapterCall &call)
{
    ActiveAdapterNode *adapterNode = GetAdapterNode(GetAdapterHandle(node.GetSelector()));
    std::string text;
    const u32 status = adapterNode && adapterNode->adapter ? call(*adapterNode->adapter, text) : ZEL_NOT_IMPLEMENTED;
    CFunctionInfo *result = node.GetResult();
    if (!result)
        return;
    if (status != 0)
        result->AddError(TypedErrorText(node.GetName(), operation, status, endings));
    else if (addsText)
        result->AddResult(text);
}
