// The execution styles of the command nodes: finding the operation word,
// the typed nodes' option words ("PHY:", "SIDE:", "L:", "E:", "-H"), the
// list nodes' help request, and the help object.
#include "operation_node.h"

#include <strings.h>

#include "adapter.h"
#include "function_info.h"
#include "io_controller.h"
#include "json_writer.h"
#include "zel_status.h"

namespace {

bool StartsWith(const std::string &word, const char *prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    return word.size() >= length && strncasecmp(word.c_str(), prefix, length) == 0;
}

// The value of an option word; records the error when the word does not
// split into exactly two parts.
std::string OptionValue(const std::string &word, const char *error, CFunctionInfo *result)
{
    std::vector<std::string> parts = SplitAtColons(word);
    if (parts.size() != 2 && result)
        result->AddError(error);
    return parts.size() > 1 ? parts[1] : std::string();
}

} // namespace

std::vector<std::string> SplitAtColons(const std::string &word)
{
    std::vector<std::string> parts(1);
    for (char c : word) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

OperationNode::OperationNode(const std::string &name, const std::string &help, CFunctionInfo *result,
                             ICommand *parent, void *selector)
    : ICommand(name, help, result, parent, selector, nullptr)
{
}

void OperationNode::printHelpMsg()
{
    JSONWriter help;
    help.AddKeyValue("DESCRIPTION", GetHelp());
    help.AddKeyValue("VALID-COMMANDS", GetOperationHelpString());
    AddResult(help.GetJsonString());
}

bool OperationNode::TakeOperation(CommandWords &words, std::string *operation)
{
    if (words.empty() || !HasOperation(words.front())) {
        printHelpMsg();
        return false;
    }
    *operation = words.front();
    words.pop_front();
    return true;
}

u32 OperationNode::AskHelp(CAdapter *adapter, const std::string &operation)
{
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    std::string text;
    const u32 status = adapter->getHelp(GetName() + " " + operation, text);
    if (status == 0)
        AddResult(text);
    return status;
}

void OperationNode::ExecuteTyped(CommandWords &words, LaneWords lanes)
{
    std::string operation;
    if (!TakeOperation(words, &operation))
        return;
    CAdapter *adapter = ResolveAdapter();
    CFunctionInfo *result = GetResult();
    const bool laneWords = lanes != LaneWords::None;
    bool laneSeen = false;
    std::string lane;
    CommandWords collected;
    while (!words.empty()) {
        const std::string word = words.front();
        if (StartsWith(word, "PHY:")) {
            const std::string tag = OptionValue(word, "INVALID PHY INPUT.", result);
            if (!adapter || adapter->setCurrentPhy(tag) != 0) {
                vexasend("Error: Invalid PHY NAME.\r\n", PRI_SILENT);
                return;
            }
        } else if (StartsWith(word, "SIDE:")) {
            const std::string side = OptionValue(word, "INVALID SIDE INPUT.", result);
            if (!adapter || adapter->setPhySide(side) != 0) {
                vexasend("Error: Invalid PHY SIDE.\r\n", PRI_SILENT);
                return;
            }
        } else if (laneWords && StartsWith(word, "L:")) {
            lane = OptionValue(word, "INVALID LANE INPUT.", result);
            laneSeen = true;
            if (adapter)
                adapter->laneArgument = lane;
            if (lanes == LaneWords::CollectLE)
                collected.push_back(lane);
        } else if (lanes == LaneWords::CollectLE && StartsWith(word, "E:")) {
            collected.push_back(OptionValue(word, "INVALID LANE INPUT.", result));
        } else if (StartsWith(word, "-H")) {
            words.pop_front();
            if (AskHelp(adapter, operation) != 0)
                vexasend("Error: Invalid Input.\r\n", PRI_SILENT);
            return;
        } else {
            break;
        }
        words.pop_front();
    }
    if (lanes == LaneWords::Append && laneSeen)
        words.push_back(lane);
    words.splice(words.begin(), collected);
    RunOperation(operation, words);
}

void OperationNode::ExecuteList(CommandWords &words, HelpFailure failure)
{
    std::string operation;
    if (!TakeOperation(words, &operation))
        return;
    if (!words.empty() && StartsWith(words.front(), "-H")) {
        const u32 status = AskHelp(ResolveAdapter(), operation);
        if (status == 0)
            return;
        if (failure == HelpFailure::Direct)
            vexasend("Error: Invalid Input.\r\n", PRI_SILENT);
        else
            AddError(GetCmdErrorMessage(status, GetName() + " " + (failure == HelpFailure::Record ? operation : "")));
        return;
    }
    RunOperation(operation, words);
}

void OperationNode::ExecutePlain(CommandWords &words, bool removeOperationWord)
{
    if (words.empty() || !HasOperation(words.front())) {
        printHelpMsg();
        return;
    }
    const std::string operation = words.front();
    if (removeOperationWord)
        words.pop_front();
    RunOperation(operation, words);
}

u32 OperationNode::AcceptedSystemType(bool (*accepts)(u32 type))
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("Unsupported Adapter.");
        return 0;
    }
    const u32 type = adapter->getSystemType();
    if (!accepts(type)) {
        AddError("Unable to identify system type.");
        return 0;
    }
    return type;
}

u32 OperationNode::ListSystemType()
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(GetCmdErrorMessage(ZEL_INVALID_ADAPTER_HANDLE, "NONE"));
        return 0;
    }
    return adapter->getSystemType();
}
