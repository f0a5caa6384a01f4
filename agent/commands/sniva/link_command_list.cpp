// The list-style LINK node, whose operations hand their words to the
// adapter's list operations, and the link and MAC nodes that no tree builds.
#include <list>
#include <string>

#include "adapter.h"
#include "function_info.h"
#include "link_commands.h"
#include "list_operation.h"
#include "rxtx_operation.h"
#include "zel_status.h"

namespace {

// System types 16, 17, 19 and 20 as bits from 16.
constexpr u32 k16 = 1u << 0;
constexpr u32 k17 = 1u << 1;
constexpr u32 k19 = 1u << 3;
constexpr u32 k20 = 1u << 4;

} // namespace

void LinkCommandImproved::LoadFunctors()
{
    using L = LinkCommandImproved;
    static const OfferedOperation<L> kOperations[] = {
        {"CLEAR-EEE-STAT", &L::OperationClearEEEStat, k17},
        {"CLEAR-FEC-COUNTERS", &L::OperationClearFecCounters, k16},
        {"DNL-LOGGER", &L::OperationEnableDnlLogger, k16},
        {"ENABLE-FW-MANAGEMENT", &L::OperationEnableFWManagement, k19},
        {"ENABLE-LINK-MANAGEMENT", &L::OperationEnableLinkManagement, k16 | k17 | k19},
        {"ENABLE-PAUSE-FRAME-MODE", &L::OperationSetPausedFrameMode, k17},
        {"GET-ADVANCED-STATUS", &L::OperationGetAdvancedStatus, k17},
        {"GET-BANDWIDTH", &L::OperationGetBandwidth, k16 | k17 | k19},
        {"GET-MODULE-INFO", &L::OperationGetModuleInfo, k16},
        {"GET-PHY-ABILITIES", &L::OperationGetPhyAbilities, k16 | k19},
        {"GET-PORT-OPTIONS", &L::OperationGetPortOptions, k16 | k19},
        {"GET-STATS", &L::OperationGetStats, k16 | k17 | k19},
        {"GET-STATUS", &L::OperationGetStatus, k16 | k17 | k19 | k20},
        {"GET-STATUS-BAR", &L::OperationGetStatusBar, k16 | k19},
        {"GET-TEMPERATURE", &L::OperationGetTemperature, k16},
        {"GET-TTL", &L::OperationGetTTL, k16 | k17 | k19 | k20},
        {"GET-VALID-LINK-MODES", &L::OperationGetValidModes, k16 | k19},
        {"GLOBAL-RESET", &L::OperationGlobalReset, k16},
        {"RESET-SW", &L::OperationSoftwareReset, k17},
        {"RESTART-AUTO-NEG", &L::OperationRestartAN, k16 | k17 | k19 | k20},
        {"RESTORE-FW-DEFAULT", &L::OperationRestoreFWDefault, k16 | k19},
        {"SET-CAPABILITY", &L::OperationSetCapability, k17 | k19},
        {"SET-EEE", &L::OperationSetEEE, k17},
        {"SET-FEC-REQUESTED", &L::OperationSetFECRequested, k19 | k20},
        {"SET-JUMBO-PKT", &L::OperationSetJumboPkt, k17},
        {"SET-MDIX", &L::OperationSetMDIX, k17},
        {"SET-MS-CONFIG", &L::OperationSetMSConfig, k17},
        {"SET-PCS-CONFIG", &L::OperationSetPCSConfig, k16 | k19 | k20},
        {"SET-PHY-CONFIG", &L::OperationSetPhyConfig, k19},
        {"SET-PHY-LOOPBACK", &L::OperationSetPhyLoopback, k19},
        {"SET-PMD", &L::OperationSetPMD, k19},
        {"SET-PORT-OPTION", &L::OperationSetPortOptions, k16},
    };
    for (const auto *operation : OfferedOn(kOperations, ListSystemType(), 16))
        Register(operation->word, operation->handler);
}

#define LINK_LIST(Handler, word, shape, call) SNIVA_GROUP_LIST_HANDLER(LinkCommandImproved, "LINK", Handler, word, shape, call)
LINK_LIST(OperationClearEEEStat, "CLEAR-EEE-STAT", Acting, ClearEEEStat(words))
LINK_LIST(OperationClearFecCounters, "CLEAR-FEC-COUNTERS", Acting, ClearFecCounters(words))
// The operation gets a copy of the words; what it does to them stays there.
LINK_LIST(OperationEnableDnlLogger, "DNL-LOGGER", Reading,
          ConfigureAqFwLogForDNL(std::list<std::string>(words.begin(), words.end()), text))
LINK_LIST(OperationEnableFWManagement, "ENABLE-FW-MANAGEMENT", Acting, EnableFWManagement(words))
LINK_LIST(OperationEnableLinkManagement, "ENABLE-LINK-MANAGEMENT", Acting, EnableLinkManagement(words))
LINK_LIST(OperationSetPausedFrameMode, "ENABLE-PAUSE-FRAME-MODE", Reading, SetPausedFrameMode(words, text))
LINK_LIST(OperationGetAdvancedStatus, "GET-ADVANCED-STATUS", Reading, LinkGetAdvancedStatus(words, text))
LINK_LIST(OperationGetBandwidth, "GET-BANDWIDTH", Reading, GetTxRxBandwidth(text))
LINK_LIST(OperationGetModuleInfo, "GET-MODULE-INFO", Reading, GetModuleInfo(words, text))
LINK_LIST(OperationGetPhyAbilities, "GET-PHY-ABILITIES", Reading, GetPhyAbilities(words, text))
LINK_LIST(OperationGetPortOptions, "GET-PORT-OPTIONS", Reading, GetPortOptions(words, text))
LINK_LIST(OperationGetStats, "GET-STATS", Reading, LinkGetStats(words, text))
LINK_LIST(OperationGetStatus, "GET-STATUS", Reading, LinkGetStatus(words, text))
LINK_LIST(OperationGetStatusBar, "GET-STATUS-BAR", Reading, LinkGetStatusBar(words, text))
LINK_LIST(OperationGetTemperature, "GET-TEMPERATURE", Reading, GetSystemTemperature(words, text))
LINK_LIST(OperationGetTTL, "GET-TTL", Reading, LinkGetTTL(words, text))
LINK_LIST(OperationGetValidModes, "GET-VALID-LINK-MODES", Reading, GetValidLinkModes(words, text))
LINK_LIST(OperationGlobalReset, "GLOBAL-RESET", Acting, GlobalReset())
LINK_LIST(OperationSoftwareReset, "RESET-SW", Acting, SoftReset(words))
LINK_LIST(OperationRestartAN, "RESTART-AUTO-NEG", Reading, RestartLink(words, text))
LINK_LIST(OperationRestoreFWDefault, "RESTORE-FW-DEFAULT", Acting, RestoreFWDefault(words))
LINK_LIST(OperationSetCapability, "SET-CAPABILITY", Reading, AdvertizedCapability(words, text))
LINK_LIST(OperationSetEEE, "SET-EEE", Acting, SetEEEMode(words))
LINK_LIST(OperationSetFECRequested, "SET-FEC-REQUESTED", Acting, SetFecRequested(words))
LINK_LIST(OperationSetJumboPkt, "SET-JUMBO-PKT", Acting, SetJumboPkt(words))
LINK_LIST(OperationSetMDIX, "SET-MDIX", Acting, SetMDIX(words))
LINK_LIST(OperationSetMSConfig, "SET-MS-CONFIG", Acting, SetMSConfig(words))
// These two drop what the operation wrote into the answer.
LINK_LIST(OperationSetPCSConfig, "SET-PCS-CONFIG", Acting, SetPhyConfig(words, text))
LINK_LIST(OperationSetPhyConfig, "SET-PHY-CONFIG", Acting, SetPhyConfigRaw(words, text))
LINK_LIST(OperationSetPhyLoopback, "SET-PHY-LOOPBACK", Acting, SetPhyLoopback(words))
// Adds the answer, which nothing fills: one empty result.
LINK_LIST(OperationSetPMD, "SET-PMD", Reading, SetPMD(words))
// Reported under the plural label.
LINK_LIST(OperationSetPortOptions, "SET-PORT-OPTIONS", Acting, SetPortOption(words))
LINK_LIST(OperationEMPReset, "EMP-RESET", Acting, EMPReset())
LINK_LIST(OperationGetPacketConfig, "GET-PACKET-CONFIG", Reading, GetPacketConfig(words, text))
LINK_LIST(OperationGetVoltage, "GET-VOLTAGE", Reading, GetSystemVoltage(words, text))
LINK_LIST(OperationHardwareReset, "RESET-HW", Acting, HardReset(words))
LINK_LIST(OperationReplaceLineFaults, "REPLACE-LINE-FAULTS", Reading, ReplaceLineFaults(words, text))
LINK_LIST(OperationSetFRCapabilities, "SET-FR-CAPABILITY", Reading, SetFRCapabilities(words, text))
LINK_LIST(OperationSetLimitedReachMode, "SET-LIMITED-REACH-ENABLE", Reading, SetLimitedReachMode(words, text))
LINK_LIST(OperationSetMACLoopback, "SET-MAC-LOOPBACK", Acting, SetMACLoopback(words))
LINK_LIST(OperationSetPCSLoopback, "SET-PCS-LOOPBACK", Acting, SetPCSLoopback(words))
LINK_LIST(OperationSetPacketConfig, "SET-PACKET-CONFIG", Acting, SetPacketConfig(words))
LINK_LIST(OperationSetSubLfRfStatus, "SET-SUB-LF-RF-STATUS", Acting, SetSubLfRfStatus(words))
LINK_LIST(OperationTriggerFastRetrain, "TRIGGER-FAST-RETRAIN", Acting, TriggerFastRetrain(words))
#undef LINK_LIST

namespace {

// The fault report in a record of its own, printed unless the adapter does
// not implement it.
template <typename Get> void PrintFault(CAdapter *adapter, Get get)
{
    if (!adapter)
        return;
    CFunctionInfo record;
    if (get(*adapter, &record) != ZEL_NOT_IMPLEMENTED)
        record.PrintResults(10);
}

} // namespace

void LinkLocalFaultCommand::LoadFunctors()
{
    Register("GET", &LinkLocalFaultCommand::OperationGet);
}

void LinkLocalFaultCommand::OperationGet(CommandWords &)
{
    PrintFault(ResolveAdapter(), [](CAdapter &adapter, CFunctionInfo *record) { return adapter.getLocalFault(record); });
}

void LinkRemoteFaultCommand::LoadFunctors()
{
    Register("GET", &LinkRemoteFaultCommand::OperationGet);
}

void LinkRemoteFaultCommand::OperationGet(CommandWords &)
{
    PrintFault(ResolveAdapter(), [](CAdapter &adapter, CFunctionInfo *record) { return adapter.getRemoteFault(record); });
}

void MacCommand::LoadFunctors()
{
    Register("GET", &MacCommand::OperationGet);
    Register("SET", &MacCommand::OperationSet);
    Register("GET-CHANGEPOINTS", &MacCommand::OperationGetChangepoints);
}

void MacCommand::OperationGet(CommandWords &) {}
void MacCommand::OperationSet(CommandWords &) {}
void MacCommand::OperationGetChangepoints(CommandWords &) {}
