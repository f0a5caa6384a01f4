// The PCIE-RX and PCIE-TX nodes: their operation words per system type, the
// lane, coefficient and flag words of the typed operations, and the adapter
// call of each operation.
#include "pcie_lane_commands.h"

#include <functional>

#include "adapter.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "function_info.h"
#include "list_operation.h"
#include "pcie_node_support.h"
#include "pcie_rxtx_commands.h"

namespace {

constexpr u32 kHundredGigabitType = 16;
constexpr u32 kCopperType = 17;

void RecordError(const ICommand &node, const std::string &text)
{
    if (node.GetResult())
        node.GetResult()->AddError(text);
}

// A typed read of one lane: the first word is the lane; further words stay
// unread.
using LaneRead = std::function<u32(CAdapter &adapter, const std::string &lane, std::string &text)>;
void ReadLane(const ICommand &node, const std::string &operation, CommandWords &words, const LaneRead &read)
{
    const std::string op = "SNIVA " + node.GetName() + " " + operation;
    ActiveAdapterNode *adapterNode = GetAdapterNode(GetAdapterHandle(node.GetSelector()));
    if (!adapterNode || !adapterNode->adapter) {
        RecordError(node, "Unsupported Adapter. " + op + " command not implemented.");
        return;
    }
    if (words.empty()) {
        RecordError(node, op + " command is missing input parameters.");
        return;
    }
    const std::string lane = words.front();
    words.pop_front();
    RunTypedOperation(node, operation, true, kLaneEndings,
                      [&](CAdapter &adapter, std::string &text) { return read(adapter, lane, text); });
}

} // namespace

void PCIeRxCommand::LoadFunctors()
{
    if (AcceptedSystemType(PcieTypedAccepts) == 0)
        return;
    Register("GET-STATUS", &PCIeRxCommand::OperationGetStatus);
    Register("GET-VOM", &PCIeRxCommand::OperationGetVOM);
}

void PCIeRxCommand::OperationGetStatus(CommandWords &words)
{
    ReadLane(*this, "GET-STATUS", words, [](CAdapter &adapter, const std::string &lane, std::string &text) {
        return adapter.PcieRxGetStatus(lane, text);
    });
}

void PCIeRxCommand::OperationGetVOM(CommandWords &words)
{
    ReadLane(*this, "GET-VOM", words, [](CAdapter &adapter, const std::string &lane, std::string &text) {
        return adapter.PcieRxGetVOM(lane, text);
    });
}

void PCIeTxCommand::LoadFunctors()
{
    if (AcceptedSystemType(PcieTypedAccepts) == 0)
        return;
    Register("GET-STATUS", &PCIeTxCommand::OperationGetStatus);
    Register("SET-TXFFE-FORCE", &PCIeTxCommand::OperationForceTXFFE);
    Register("ENABLE-TXFFE-FORCE", &PCIeTxCommand::OperationEnableForceTXFFE);
}

void PCIeTxCommand::OperationGetStatus(CommandWords &words)
{
    ReadLane(*this, "GET-STATUS", words, [](CAdapter &adapter, const std::string &lane, std::string &text) {
        return adapter.PCIeTxGetStatus(lane, text);
    });
}

// The lane, then one to three coefficient words ("CM1:", "C0:", "C1:"),
// the missing ones "NONE"; the adapter judges them all.
void PCIeTxCommand::OperationForceTXFFE(CommandWords &words)
{
    const std::string op = "SNIVA " + GetName() + " SET-TXFFE-FORCE";
    if (words.empty()) {
        AddError(op + " command is missing input parameters. At least 2 parameters are necessary.");
        return;
    }
    const std::string lane = TakeWordOrNone(words);
    if (words.empty()) {
        AddError(op + " command needs at least 2 parameters.");
        return;
    }
    const std::string second = TakeWordOrNone(words);
    const std::string third = TakeWordOrNone(words);
    const std::string fourth = TakeWordOrNone(words);
    if (!ResolveAdapter()) {
        AddError("Unsupported Adapter. " + op + " command not implemented.");
        return;
    }
    RunTypedOperation(*this, "SET-TXFFE-FORCE", false, kLaneEndings, [&](CAdapter &adapter, std::string &) {
        return adapter.SetPCIeTXFFEForce(lane, second, third, fourth);
    });
}

// The lane, then "TRUE" or "FALSE" exactly; any other flag word is refused
// before the adapter is asked.
void PCIeTxCommand::OperationEnableForceTXFFE(CommandWords &words)
{
    const std::string op = "SNIVA " + GetName() + " ENABLE-TXFFE-FORCE";
    if (!ResolveAdapter()) {
        AddError("Unsupported Adapter.");
        return;
    }
    if (words.empty()) {
        AddError("Parameter(s) missing");
        return;
    }
    const std::string lane = TakeWordOrNone(words);
    if (words.empty()) {
        AddError(op + " is missing a parameter.");
        return;
    }
    const std::string flag = TakeWordOrNone(words);
    if (flag != "TRUE" && flag != "FALSE") {
        AddError(op + " failed. Invalid input.");
        return;
    }
    RunTypedOperation(*this, "ENABLE-TXFFE-FORCE", false, kEnableEndings, [&](CAdapter &adapter, std::string &) {
        return adapter.PCIeEnableForcedTXFFE(lane, flag == "TRUE");
    });
}

void PCIeRxCommandImproved::LoadFunctors()
{
    const u32 type = ListSystemType();
    if (type == kHundredGigabitType)
        Register("GET-EYE", &PCIeRxCommandImproved::OperationGetEye);
    if (type == kHundredGigabitType || type == kCopperType) {
        Register("GET-STATUS", &PCIeRxCommandImproved::OperationGetStatus);
        Register("GET-VOM", &PCIeRxCommandImproved::OperationGetVom);
    }
}

// GET-STATUS and GET-VOM hand the adapter a copy of the words, GET-EYE the
// words themselves.
void PCIeRxCommandImproved::OperationGetStatus(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " GET-STATUS", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.PCIeRxGetStatus(words, text); });
}

void PCIeRxCommandImproved::OperationGetVom(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " GET-VOM", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.PCIeRxGetVOM(words, text); });
}

void PCIeRxCommandImproved::OperationGetEye(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " GET-EYE", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.PCIeRxGetEye(words, text); });
}

void PCIeTxCommandImproved::LoadFunctors()
{
    const u32 type = ListSystemType();
    if (type == kHundredGigabitType || type == kCopperType)
        Register("GET-STATUS", &PCIeTxCommandImproved::OperationGetStatus);
}

void PCIeTxCommandImproved::OperationGetStatus(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " GET-STATUS", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.PCIeTxGetStatus(words, text); });
}
