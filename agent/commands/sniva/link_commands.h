// The LINK nodes: the typed LinkCommand of system types 1 to 15 (resets,
// status, statistics, bandwidth, link switches and settings on the adapter
// or its SerDes object, valid link modes, and the time-to-link measurement),
// the list-style LinkCommandImproved of system types 16, 17, 19 and 20,
// whose operations hand their words to the adapter's list operations, and
// the link and MAC nodes that no tree builds.
#ifndef AGENT_COMMANDS_SNIVA_LINK_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_LINK_COMMANDS_H

#include "operation_node.h"

// The typed handlers: the 26 with an operation word, then the two that no
// word reaches.
#define LINK_TYPED_HANDLERS(X)                                                                                         \
    X(OperationRestartAN)                                                                                              \
    X(OperationHardwareReset)                                                                                          \
    X(OperationSoftwareReset)                                                                                          \
    X(OperationEMPReset)                                                                                               \
    X(OperationGlobalReset)                                                                                            \
    X(OperationResetPCS)                                                                                               \
    X(OperationGetBandwidth)                                                                                           \
    X(OperationGetStats)                                                                                               \
    X(OperationGetStatus)                                                                                              \
    X(OperationForceLinkUpEnabled)                                                                                     \
    X(OperationANEnabled)                                                                                              \
    X(OperationFECRequestEnabled)                                                                                      \
    X(OperationFECAbilityEnabled)                                                                                      \
    X(OperationANClause37Enabled)                                                                                      \
    X(OperationPCSEnabled)                                                                                             \
    X(OperationEnableTxRx)                                                                                             \
    X(OperationSetSpeed)                                                                                               \
    X(OperationSetPMD)                                                                                                 \
    X(OperationSetCapability)                                                                                          \
    X(OperationResetCapability)                                                                                        \
    X(OperationSetCurrentSpeed)                                                                                        \
    X(OperationSetLinkMode)                                                                                            \
    X(OperationClearFecCounters)                                                                                       \
    X(OperationSetFECRequested)                                                                                        \
    X(OperationSetPCSConfig)                                                                                           \
    X(OperationGetValidModes)                                                                                          \
    X(OperationGetTTL)                                                                                                 \
    X(OperationReset)                                                                                                  \
    X(OperationGetSupportedSpeeds)

// The list-style handlers: the 32 with an operation word, then the twelve
// that no word reaches.
#define LINK_LIST_HANDLERS(X)                                                                                          \
    X(OperationClearEEEStat)                                                                                           \
    X(OperationClearFecCounters)                                                                                       \
    X(OperationEnableDnlLogger)                                                                                        \
    X(OperationEnableFWManagement)                                                                                     \
    X(OperationEnableLinkManagement)                                                                                   \
    X(OperationSetPausedFrameMode)                                                                                     \
    X(OperationGetAdvancedStatus)                                                                                      \
    X(OperationGetBandwidth)                                                                                           \
    X(OperationGetModuleInfo)                                                                                          \
    X(OperationGetPhyAbilities)                                                                                        \
    X(OperationGetPortOptions)                                                                                         \
    X(OperationGetStats)                                                                                               \
    X(OperationGetStatus)                                                                                              \
    X(OperationGetStatusBar)                                                                                           \
    X(OperationGetTemperature)                                                                                         \
    X(OperationGetTTL)                                                                                                 \
    X(OperationGetValidModes)                                                                                          \
    X(OperationGlobalReset)                                                                                            \
    X(OperationSoftwareReset)                                                                                          \
    X(OperationRestartAN)                                                                                              \
    X(OperationRestoreFWDefault)                                                                                       \
    X(OperationSetCapability)                                                                                          \
    X(OperationSetEEE)                                                                                                 \
    X(OperationSetFECRequested)                                                                                        \
    X(OperationSetJumboPkt)                                                                                            \
    X(OperationSetMDIX)                                                                                                \
    X(OperationSetMSConfig)                                                                                            \
    X(OperationSetPCSConfig)                                                                                           \
    X(OperationSetPhyConfig)                                                                                           \
    X(OperationSetPhyLoopback)                                                                                         \
    X(OperationSetPMD)                                                                                                 \
    X(OperationSetPortOptions)                                                                                         \
    X(OperationEMPReset)                                                                                               \
    X(OperationGetPacketConfig)                                                                                        \
    X(OperationGetVoltage)                                                                                             \
    X(OperationHardwareReset)                                                                                          \
    X(OperationReplaceLineFaults)                                                                                      \
    X(OperationSetFRCapabilities)                                                                                      \
    X(OperationSetLimitedReachMode)                                                                                    \
    X(OperationSetMACLoopback)                                                                                         \
    X(OperationSetPCSLoopback)                                                                                         \
    X(OperationSetPacketConfig)                                                                                        \
    X(OperationSetSubLfRfStatus)                                                                                       \
    X(OperationTriggerFastRetrain)

#define LINK_DECLARE_HANDLER(name) void name(CommandWords &words);

class LinkCommand : public TypedCommand<LinkCommand, LaneWords::Select> {
public:
    SNIVA_NODE_CONSTRUCTOR(LinkCommand, TypedCommand<LinkCommand, LaneWords::Select>)
    void LoadFunctors();
    LINK_TYPED_HANDLERS(LINK_DECLARE_HANDLER)
};

class LinkCommandImproved : public ListCommand<LinkCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(LinkCommandImproved, ListCommand<LinkCommandImproved>)
    void LoadFunctors();
    LINK_LIST_HANDLERS(LINK_DECLARE_HANDLER)
};

// Autonegotiation: registers nothing.
class LinkANCommand : public PlainCommand<LinkANCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(LinkANCommand, PlainCommand<LinkANCommand>)
    void LoadFunctors() {}
};

// "GET": the adapter's local or remote fault in a result record of its own,
// printed unless the adapter does not implement it.
class LinkLocalFaultCommand : public PlainCommand<LinkLocalFaultCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(LinkLocalFaultCommand, PlainCommand<LinkLocalFaultCommand>)
    void LoadFunctors();
    void OperationGet(CommandWords &words);
};
class LinkRemoteFaultCommand : public PlainCommand<LinkRemoteFaultCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(LinkRemoteFaultCommand, PlainCommand<LinkRemoteFaultCommand>)
    void LoadFunctors();
    void OperationGet(CommandWords &words);
};

// "GET", "SET" and "GET-CHANGEPOINTS" for every adapter; they do nothing.
class MacCommand : public PlainCommand<MacCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(MacCommand, PlainCommand<MacCommand>)
    void LoadFunctors();
    void OperationGet(CommandWords &words);
    void OperationSet(CommandWords &words);
    void OperationGetChangepoints(CommandWords &words);
};

#endif
