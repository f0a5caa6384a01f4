// ICommand and IInvoker: the node data, the root-style dispatch, the error
// text rule and the byte order of the tree's maps.
#include "command_node.h"

#include <cstring>

#include "adapter_list.h"
#include "adapter_selection.h"
#include "function_info.h"
#include "json_writer.h"
#include "zel_status.h"

bool ByteOrder::operator()(const std::string &left, const std::string &right) const
{
    const size_t common = left.size() < right.size() ? left.size() : right.size();
    const int order = std::memcmp(left.data(), right.data(), common);  // compares unsigned bytes
    return order != 0 ? order < 0 : left.size() < right.size();
}

ICommand::ICommand(std::string name, std::string help, CFunctionInfo *result, ICommand *parent, void *selector,
                   vtclInterp *interp)
    : parent_(parent), name_(std::move(name)), help_(std::move(help)), selector_(selector), result_(result),
      interp_(interp)
{
}

ICommand::~ICommand() = default;

void ICommand::Execute(CommandWords &words)
{
    if (!words.empty() && words.front() == "H")
        printHelpMsg();
}

std::vector<std::string> ICommand::GetOperationHelpString()
{
    return {};
}

void ICommand::printHelpMsg() {}

std::string ICommand::GetCmdErrorMessage(u32 status, const std::string &op)
{
    switch (status) {
    case ZEL_NOT_IMPLEMENTED:
        return "SNIVA " + op + " not implemented.";
    case ZEL_INVALID_ADAPTER_HANDLE:
        return "Unsupported Adapter.";
    case ZEL_INVALID_PARAMETER:
        return "SNIVA " + op + " failed. Invalid input parameters. Use -H for help.";
    default:
        break;
    }
    const char *text = ZelGetStatusCodeDescription(status);
    return text ? "SNIVA " + op + " failed. " + text : "SNIVA " + op + " failed.";
}

bool ICommand::PopCommand(CommandWords &words)
{
    if (words.empty())
        return false;
    words.pop_front();
    return true;
}

bool ICommand::CheckAdapter(CAdapter *adapter, const std::string &)
{
    if (adapter)
        return true;
    AddError("Adapter is not initialized or unsupported");
    return false;
}

bool ICommand::CheckCmdQueue(const CommandWords &words, const std::string &)
{
    if (!words.empty())
        return true;
    AddError("Command Queue is empty");
    return false;
}

void ICommand::CheckStatus(u32 status, const std::string &)
{
    if (status != 0)
        AddError("Invalid status");
}

CAdapter *ICommand::ResolveAdapter() const
{
    ActiveAdapterNode *node = GetAdapterNode(GetAdapterHandle(selector_));
    return node ? node->adapter : nullptr;
}

void ICommand::AddError(const std::string &text) const
{
    if (result_)
        result_->AddError(text);
}

void ICommand::AddResult(const std::string &text) const
{
    if (result_)
        result_->AddResult(text);
}

IInvoker::~IInvoker()
{
    for (auto &child : children_)
        delete child.second;
}

void IInvoker::Execute(CommandWords &words)
{
    if (words.empty()) {
        AddResult(JSONWriter().GetJsonString());
        return;
    }
    auto child = children_.find(words.front());
    if (child != children_.end()) {
        words.pop_front();
        child->second->Execute(words);
        return;
    }
    JSONWriter list;
    list.AddKeyValue("VALID-COMMANDS", GetSubCommandHelpString());
    AddResult(list.GetJsonString());
}

std::vector<std::string> IInvoker::GetSubCommandHelpString()
{
    std::vector<std::string> names;
    for (const auto &child : children_)
        names.push_back(child.first);
    return names;
}

bool IInvoker::AddChild(ICommand *child)
{
    if (children_.emplace(child->GetName(), child).second)
        return true;
    delete child;
    return false;
}
