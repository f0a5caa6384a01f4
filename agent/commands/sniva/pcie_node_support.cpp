// The adapter call of a PCIe logger, receive or transmit operation and the
// texts of its outcome.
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

namespace {

// Calls the operation on the node's adapter (0xC86A0003 without one) and
// reports the outcome, the error text made by errorText.
void RunOperation(const ICommand &node, bool addsText, const AdapterCall &call,
                  const std::function<std::string(u32 status)> &errorText)
{
    ActiveAdapterNode *adapterNode = GetAdapterNode(GetAdapterHandle(node.GetSelector()));
    std::string text;
    const u32 status = adapterNode && adapterNode->adapter ? call(*adapterNode->adapter, text) : ZEL_NOT_IMPLEMENTED;
    CFunctionInfo *result = node.GetResult();
    if (!result)
        return;
    if (status != 0)
        result->AddError(errorText(status));
    else if (addsText)
        result->AddResult(text);
}

} // namespace

void RunTypedOperation(const ICommand &node, const std::string &operation, bool addsText,
                       const TypedEndings &endings, const AdapterCall &call)
{
    RunOperation(node, addsText, call,
                 [&](u32 status) { return TypedErrorText(node.GetName(), operation, status, endings); });
}

void RunListOperation(const ICommand &node, const std::string &operation, bool addsText, const AdapterCall &call)
{
    RunOperation(node, addsText, call,
                 [&](u32 status) { return ICommand::GetCmdErrorMessage(status, node.GetName() + " " + operation); });
}
