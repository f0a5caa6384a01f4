// The FW nodes: the typed FWCommand of system types 3 and 6 to 13 (LESM and
// automatic FEC controls and log, execution tracker, ALEF data) and the
// list-style FwCommandImproved of system types 16 and 19 (firmware status,
// DNL engine reset, LESM states).
#ifndef AGENT_COMMANDS_SNIVA_FW_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_FW_COMMANDS_H

#include "operation_node.h"

class FWCommand : public TypedCommand<FWCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(FWCommand, TypedCommand<FWCommand>)
    void LoadFunctors();
    void OperationEnableAutoFec(CommandWords &words);
    void OperationEnableLesm(CommandWords &words);
    void OperationEnableLesmState(CommandWords &words);
    void OperationSetLesmTimeout(CommandWords &words);
    void OperationGetFWStatus(CommandWords &words);
    void OperationGetLESMLogger(CommandWords &words);
    void OperationGetALEFData(CommandWords &words);
    void OperationClearExecTracker(CommandWords &words);
    void OperationExecTrackerCaptureMode(CommandWords &words);
    void OperationEnableExecTracker(CommandWords &words);
    void OperationCaptureExecTracker(CommandWords &words);
    void OperationExecTrackerStatus(CommandWords &words);
};

class FwCommandImproved : public ListCommand<FwCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(FwCommandImproved, ListCommand<FwCommandImproved>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationDNLReset(CommandWords &words);
    void OperationGetLesmStates(CommandWords &words);
    // No word leads to these.
    void GetLog(CommandWords &words);
    void StartLog(CommandWords &words);
    void StopLog(CommandWords &words);
    void OperationSetHealthConfig(CommandWords &words);
    void OperationGetHealthEvents(CommandWords &words);
    void OperationClearHealthEvents(CommandWords &words);
};

#endif
