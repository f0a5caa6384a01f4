// The RX nodes: the typed RxCommand of system types 1 to 15 (lane queries,
// eye-height margining on lane "0", forced KX/KX4 modes, loopback and
// receive polarity) and the list-style RxCommandImproved of system types
// 16, 17, 19 and 20, whose operations hand their words to the adapter's
// list operations, but for GET-EYE-SCORE, which reads its own.
#ifndef AGENT_COMMANDS_SNIVA_RX_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_RX_COMMANDS_H

#include "operation_node.h"

class RxCommand : public TypedCommand<RxCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(RxCommand, TypedCommand<RxCommand>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationGetVOM(CommandWords &words);
    void OperationGetEyeScore(CommandWords &words);
    void OperationGetTrainingCoeffLogs(CommandWords &words);
    void OperationGetEHM(CommandWords &words);
    void OperationSetForceKX(CommandWords &words);
    void OperationSetForceKX4(CommandWords &words);
    void OperationSetLoopback(CommandWords &words);
    void OperationRxPolarityInvert(CommandWords &words);
};

class RxCommandImproved : public ListCommand<RxCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(RxCommandImproved, ListCommand<RxCommandImproved>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationGetSNRMarginStatus(CommandWords &words);
    void OperationGetVOM(CommandWords &words);
    void OperationGetEHM(CommandWords &words);
    void OperationDFXBERTest(CommandWords &words);
    void OperationDFXMeasureBER(CommandWords &words);
    void OperationGetPPM(CommandWords &words);
    void OperationRxPolarityInvert(CommandWords &words);
    void OperationGetEyeScore(CommandWords &words);
};

#endif
