// The LTSSM-LOGGER nodes: their operation words per system type, the
// trigger words of the typed node, and the adapter call of each operation.
#include "ltssm_logger_commands.h"

#include "adapter.h"
#include "list_operation.h"
#include "pcie_node_support.h"
#include "pcie_rxtx_commands.h"

namespace {

constexpr u32 kListLoggerSystemType = 16;

} // namespace

void LTSSMLoggerCommand::LoadFunctors()
{
    if (AcceptedSystemType(PcieTypedAccepts) == 0)
        return;
    Register("GET-STATUS", &LTSSMLoggerCommand::OperationGetStatus);
    Register("SET-ENABLED", &LTSSMLoggerCommand::OperationSetEnabled);
    Register("SET-DISABLED", &LTSSMLoggerCommand::OperationSetDisabled);
    Register("CLEAR-LOG", &LTSSMLoggerCommand::OperationClearLog);
    Register("START-EXTERNAL-TRIGGER", &LTSSMLoggerCommand::OperationStartExternalTrigger);
    Register("STOP-EXTERNAL-TRIGGER", &LTSSMLoggerCommand::OperationStopExternalTrigger);
    Register("SET-INTERNAL-START-TRIGGER", &LTSSMLoggerCommand::OperationSetInternalStartTrigger);
    Register("SET-INTERNAL-STOP-TRIGGER", &LTSSMLoggerCommand::OperationSetInternalStopTrigger);
    Register("GET-LOG-RECORD", &LTSSMLoggerCommand::OperationGetLogRecord);
}

void LTSSMLoggerCommand::OperationGetStatus(CommandWords &)
{
    RunTypedOperation(*this, "GET-STATUS", true, kCommandEndings,
                      [](CAdapter &adapter, std::string &text) { return adapter.LTSSMLoggerGetStatus(text); });
}

void LTSSMLoggerCommand::OperationSetEnabled(CommandWords &)
{
    RunTypedOperation(*this, "SET-ENABLED", false, kCommandEndings,
                      [](CAdapter &adapter, std::string &) { return adapter.SetPCIeLTSSMLoggerEnabled(true); });
}

void LTSSMLoggerCommand::OperationSetDisabled(CommandWords &)
{
    RunTypedOperation(*this, "SET-DISABLED", false, kCommandEndings,
                      [](CAdapter &adapter, std::string &) { return adapter.SetPCIeLTSSMLoggerEnabled(false); });
}

void LTSSMLoggerCommand::OperationClearLog(CommandWords &)
{
    RunTypedOperation(*this, "CLEAR-LOG", false, kCommandEndings,
                      [](CAdapter &adapter, std::string &) { return adapter.ClearPCIeLTSSMLogger(); });
}

// The external trigger is always armed and disarmed with false.
void LTSSMLoggerCommand::OperationStartExternalTrigger(CommandWords &)
{
    RunTypedOperation(*this, "START-EXTERNAL-TRIGGER", false, kCommandEndings,
                      [](CAdapter &adapter, std::string &) { return adapter.StartPCIeLTSSMLoggerTrigger(false); });
}

void LTSSMLoggerCommand::OperationStopExternalTrigger(CommandWords &)
{
    RunTypedOperation(*this, "STOP-EXTERNAL-TRIGGER", false, kCommandEndings,
                      [](CAdapter &adapter, std::string &) { return adapter.StopPCIeLTSSMLoggerTrigger(false); });
}

void LTSSMLoggerCommand::SetInternalTrigger(const char *operation, CommandWords &words, const TriggerCall &call)
{
    if (words.empty()) {
        AddError("SNIVA " + GetName() + " " + operation + " command is missing a parameter.");
        return;
    }
    const std::string first = TakeWordOrNone(words);
    const std::string second = TakeWordOrNone(words);
    const std::string third = TakeWordOrNone(words);
    RunTypedOperation(*this, operation, false, kCommandEndings,
                      [&](CAdapter &adapter, std::string &) { return call(adapter, first, second, third); });
}

void LTSSMLoggerCommand::OperationSetInternalStartTrigger(CommandWords &words)
{
    SetInternalTrigger("SET-INTERNAL-START-TRIGGER", words,
                       [](CAdapter &adapter, std::string first, std::string second, std::string third) {
                           return adapter.SetPCIeLTSSMInternalTrigger(first, second, third);
                       });
}

void LTSSMLoggerCommand::OperationSetInternalStopTrigger(CommandWords &words)
{
    SetInternalTrigger("SET-INTERNAL-STOP-TRIGGER", words,
                       [](CAdapter &adapter, std::string first, std::string second, std::string third) {
                           return adapter.StopPCIeLTSSMInternalTrigger(first, second, third);
                       });
}

// The one operation whose timed-out register access has a text of its own.
void LTSSMLoggerCommand::OperationGetLogRecord(CommandWords &)
{
    RunTypedOperation(*this, "GET-LOG-RECORD", true, kLogRecordEndings,
                      [](CAdapter &adapter, std::string &text) { return adapter.GetPCIeLTSSMLogRecord(text); });
}

void LTSSMLoggerCommandImproved::LoadFunctors()
{
    if (ListSystemType() != kListLoggerSystemType)
        return;
    Register("GET-STATUS", &LTSSMLoggerCommandImproved::OperationGetStatus);
    Register("GET-LOG", &LTSSMLoggerCommandImproved::OperationGetLog);
    Register("SET-TRIGGER", &LTSSMLoggerCommandImproved::OperationSetTrigger);
    Register("CLEAR-LOG", &LTSSMLoggerCommandImproved::OperationClearLog);
}

// The list operations take the words themselves: the adapter may remove
// what it reads.
void LTSSMLoggerCommandImproved::OperationGetStatus(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " GET-STATUS", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.LTSSMLoggerGetStatus(words, text); });
}

void LTSSMLoggerCommandImproved::OperationGetLog(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " GET-LOG", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.LTSSMLoggerGetLog(words, text); });
}

void LTSSMLoggerCommandImproved::OperationSetTrigger(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " SET-TRIGGER", ListShape::Acting,
                     [&](CAdapter &adapter, std::string &) { return adapter.LTSSMLoggerSetTrigger(words); });
}

void LTSSMLoggerCommandImproved::OperationClearLog(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), GetName() + " CLEAR-LOG", ListShape::Acting,
                     [&](CAdapter &adapter, std::string &) { return adapter.LTSSMLoggerClearLog(words); });
}
