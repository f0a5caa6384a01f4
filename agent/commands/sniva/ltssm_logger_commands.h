// The LTSSM-LOGGER nodes: the typed one of system types 1, 2, 3 and 14,
// which switches, clears, arms and reads the PCIe LTSSM logger through the
// adapter's typed logger operations, and the list one of system type 16,
// which hands its words to the adapter's list operations.
#ifndef AGENT_COMMANDS_SNIVA_LTSSM_LOGGER_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_LTSSM_LOGGER_COMMANDS_H

#include <functional>
#include <string>

#include "operation_node.h"

class LTSSMLoggerCommand : public TypedCommand<LTSSMLoggerCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(LTSSMLoggerCommand, TypedCommand<LTSSMLoggerCommand>)
    void LoadFunctors();

    void OperationGetStatus(CommandWords &words);
    void OperationSetEnabled(CommandWords &words);
    void OperationSetDisabled(CommandWords &words);
    void OperationClearLog(CommandWords &words);
    void OperationStartExternalTrigger(CommandWords &words);
    void OperationStopExternalTrigger(CommandWords &words);
    void OperationSetInternalStartTrigger(CommandWords &words);
    void OperationSetInternalStopTrigger(CommandWords &words);
    void OperationGetLogRecord(CommandWords &words);

private:
    // The internal start or stop trigger: one to three trigger words, the
    // missing ones "NONE"; words after the third stay unread.
    using TriggerCall = std::function<u32(CAdapter &adapter, std::string, std::string, std::string)>;
    void SetInternalTrigger(const char *operation, CommandWords &words, const TriggerCall &call);
};

class LTSSMLoggerCommandImproved : public ListCommand<LTSSMLoggerCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(LTSSMLoggerCommandImproved, ListCommand<LTSSMLoggerCommandImproved>)
    void LoadFunctors();

    void OperationGetStatus(CommandWords &words);
    void OperationGetLog(CommandWords &words);
    void OperationSetTrigger(CommandWords &words);
    void OperationClearLog(CommandWords &words);
};

#endif
