// The TX nodes: the typed TxCommand of system types 1 to 13 and 15 (lane
// status, polarity, forced FFE coefficients in a PHY_PARAM record, initial
// coefficients, forced mode, DFX mode, test patterns and the pattern list)
// and the list-style TxCommandImproved of system types 16 to 20, whose
// operations hand their words to the adapter's list operations.
#ifndef AGENT_COMMANDS_SNIVA_TX_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_TX_COMMANDS_H

#include <string>

#include "adapter_types.h"
#include "operation_node.h"

// Reads the SET-TXFFE-FORCE words into a record that starts with no lane
// (255), every tap kept (127), mode "NO_INPUT" and no balance leg (-1,
// false). False at the first word that is not a field word or whose value
// breaks the field's rule; the words after it are not read.
bool ReadTxffeForceWords(const CommandWords &words, PHY_PARAM *param);

class TxCommand : public TypedCommand<TxCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(TxCommand, TypedCommand<TxCommand>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationTxPolarityInvert(CommandWords &words);
    void OperationForceTXFFE(CommandWords &words);
    void OperationSetTXFFEInitial(CommandWords &words);
    void OperationEnableForceTXFFE(CommandWords &words);
    void OperationTxSetForceMode(CommandWords &words);
    void OperationTxSetDfxMode(CommandWords &words);
    void OperationTXSetPattern(CommandWords &words);
    void OperationTxGetValidPatterns(CommandWords &words);
};

class TxCommandImproved : public ListCommand<TxCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(TxCommandImproved, ListCommand<TxCommandImproved>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationTXSetPattern(CommandWords &words);
    void OperationTXSetIeeePattern(CommandWords &words);
    void OperationDFXErrorInject(CommandWords &words);
    void OperationForceTXFFE(CommandWords &words);
    void OperationEnableSerdes(CommandWords &words);
    void OperationTxPolarityInvert(CommandWords &words);
};

#endif
