// The PACKET node: the packet generator and checker of a lane, each
// operation with its texts for a missing lane or switch word and for each
// failing status.
#include <string>

#include "adapter.h"
#include "system_module_commands.h"
#include "zel_status.h"

namespace {

constexpr u32 kPacketSystemType = 15;

bool PacketAccepts(u32 type)
{
    return type == kPacketSystemType;
}

} // namespace

void PacketCommand::LoadFunctors()
{
    if (AcceptedSystemType(PacketAccepts) == 0)
        return;
    Register("GET-STATUS", &PacketCommand::OperationGetStatus);
    Register("ENABLE-GENERATOR", &PacketCommand::OperationEnableGenerator);
    Register("ENABLE-CHECKER", &PacketCommand::OperationEnableChecker);
    Register("RESET-COUNTERS", &PacketCommand::OperationResetCounters);
}

void PacketCommand::RunLaneOperation(const std::string &operation, CommandWords &words,
                                     const std::function<u32(CAdapter &, const std::string &, std::string &)> &call,
                                     bool reading)
{
    const std::string op = "PACKET " + operation;
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("Unsupported Adapter. " + op + " command not implemented.");
        return;
    }
    if (words.empty()) {
        AddError(op + " command is missing input parameters.");
        return;
    }
    const std::string lane = words.front();
    words.pop_front();
    std::string text;
    const u32 status = call(*adapter, lane, text);
    if (status == 0) {
        if (reading)
            AddResult(text);
    } else if (status == ZEL_INVALID_PARAMETER) {
        AddError(op + " failed. Missing or invalid LANE input.");
    } else if (status == ZEL_NOT_IMPLEMENTED) {
        AddError(op + " command not implemented.");
    } else {
        AddError(op + " failed.");
    }
}

void PacketCommand::RunSwitch(const std::string &operation, CommandWords &words,
                              const std::function<u32(CAdapter &, const std::string &, bool)> &call)
{
    const std::string op = "PACKET " + operation;
    if (words.size() < 2) {
        AddError(op + " command requires at least 2 parameters.");
        return;
    }
    const std::string lane = words.front();
    words.pop_front();
    const std::string word = words.front();
    words.pop_front();
    if (word != "TRUE" && word != "FALSE") {
        AddError(op + " failed. Invalid input parameters.");
        return;
    }
    // The tree is built only for an adapter; a node made without one
    // answers as the lane operations do instead of calling through null.
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("Unsupported Adapter. " + op + " command not implemented.");
        return;
    }
    const u32 status = call(*adapter, lane, word == "TRUE");
    if (status == ZEL_INVALID_PARAMETER)
        AddError(op + " failed. Invalid input parameters.");
    else if (status == ZEL_NOT_IMPLEMENTED)
        AddError(op + " command not implemented.");
    else if (status != 0)
        AddError(op + " failed.");
}

void PacketCommand::OperationGetStatus(CommandWords &words)
{
    RunLaneOperation("GET-STATUS", words,
                     [](CAdapter &adapter, const std::string &lane, std::string &text) {
                         return adapter.PacketGetStatus(lane, text);
                     },
                     true);
}

void PacketCommand::OperationResetCounters(CommandWords &words)
{
    RunLaneOperation("RESET-COUNTERS", words,
                     [](CAdapter &adapter, const std::string &lane, std::string &) {
                         return adapter.PacketResetCounters(lane);
                     },
                     false);
}

void PacketCommand::OperationEnableGenerator(CommandWords &words)
{
    RunSwitch("ENABLE-GENERATOR", words, [](CAdapter &adapter, const std::string &lane, bool on) {
        return adapter.EnablePacketGenerator(lane, on);
    });
}

void PacketCommand::OperationEnableChecker(CommandWords &words)
{
    RunSwitch("ENABLE-CHECKER", words, [](CAdapter &adapter, const std::string &lane, bool on) {
        return adapter.EnablePacketChecker(lane, on);
    });
}
