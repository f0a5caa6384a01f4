// The PCIe link nodes. The typed ones check their first word, call one
// typed adapter operation and report with the texts of the operation; the
// list-style PCIE-LINK hands its words to the adapter's list operations.
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adapter.h"
#include "function_info.h"
#include "json_writer.h"
#include "list_operation.h"
#include "pcie_rxtx_commands.h"
#include "zel_status.h"

namespace {

// The error texts of one typed operation.
struct OpTexts {
    std::string missing;         // no argument word
    std::string rejected;        // an argument the node refuses itself
    std::string notImplemented;  // status 0xC86A0003
    std::string invalid;         // status 1
    std::string failed;          // any other status
};

// The usual texts: prefix, then (with the word " command" where given)
// "not implemented.", "failed. Invalid input.", "failed." and "is missing
// a parameter.".
OpTexts Scheme(const std::string &prefix, const char *command = " command")
{
    const std::string head = prefix + command;
    return {head + " is missing a parameter.", head + " failed. Invalid input.", head + " not implemented.",
            head + " failed. Invalid input.", head + " failed."};
}

// The scheme with other texts for status 1 and a missing argument; a
// refused argument reads as status 1.
OpTexts SchemeWith(const std::string &prefix, const std::string &invalid, const std::string &missing = "")
{
    OpTexts texts = Scheme(prefix);
    texts.invalid = texts.rejected = prefix + invalid;
    if (!missing.empty())
        texts.missing = prefix + missing;
    return texts;
}

// Status 1 reported as any other failing status.
OpTexts WithoutInvalid(OpTexts texts)
{
    texts.invalid = texts.failed;
    return texts;
}

// What an operation makes of its first word.
enum class Argument {
    None,      // no argument; words are ignored
    Required,  // the word, passed on
    Switch,    // exactly "TRUE" or "FALSE"
};

using TypedCall = std::function<u32(CAdapter &adapter, const std::string &word, bool on, std::string &text)>;

// The frame of every typed operation: the argument, the call, the report.
// A successful call's text is the result when reading is set.
void RunTyped(CAdapter *adapter, CFunctionInfo *result, const OpTexts &texts, const CommandWords &words,
              Argument argument, bool reading, const TypedCall &call)
{
    if (!result)
        return;
    std::string word;
    bool on = false;
    if (argument != Argument::None) {
        if (words.empty()) {
            result->AddError(texts.missing);
            return;
        }
        word = words.front();
        if (argument == Argument::Switch) {
            on = word == "TRUE";
            if (!on && word != "FALSE") {
                result->AddError(texts.rejected);
                return;
            }
        }
    }
    // The tree is built only for an adapter; a node made without one
    // reports the operation as not implemented.
    if (!adapter) {
        result->AddError(texts.notImplemented);
        return;
    }
    std::string text;
    const u32 status = call(*adapter, word, on, text);
    if (status == 0) {
        if (reading)
            result->AddResult(text);
    } else {
        result->AddError(status == ZEL_NOT_IMPLEMENTED   ? texts.notImplemented
                         : status == ZEL_INVALID_PARAMETER ? texts.invalid
                                                           : texts.failed);
    }
}

// A JSON object with one key holding the names.
std::string NameList(const std::string &key, const std::vector<std::string> &names)
{
    JSONWriter list;
    list.AddKeyValue(key, names);
    return list.GetJsonString();
}

// Calls a name-list operation and turns its names into the object under key.
u32 ListNames(const std::string &key, std::string &text, const std::function<u32(std::vector<std::string> &)> &get)
{
    std::vector<std::string> names;
    const u32 status = get(names);
    if (status == 0)
        text = NameList(key, names);
    return status;
}

const std::string kPcieLinkScheme = "SNIVA PCIE-LINK ";

} // namespace

#define SNIVA_TYPED_HANDLER(Class, Handler, texts, argument, reading, body)                                           \
    void Class::Handler(CommandWords &words)                                                                           \
    {                                                                                                                  \
        static const OpTexts kTexts = texts;                                                                           \
        RunTyped(ResolveAdapter(), GetResult(), kTexts, words, Argument::argument, reading,                           \
                 [&](CAdapter &adapter, const std::string &word, bool on, std::string &text) {                        \
                     (void)word;                                                                                       \
                     (void)on;                                                                                         \
                     (void)text;                                                                                       \
                     return body;                                                                                      \
                 });                                                                                                   \
    }

void PCIeLinkCommand::LoadFunctors()
{
    if (AcceptedSystemType(PcieTypedAccepts) == 0)
        return;
    Register("GET-STATUS", &PCIeLinkCommand::OperationGetStatus);
    Register("RETRAIN", &PCIeLinkCommand::OperationRetrainLink);
    Register("SET-CURRENT-SPEED", &PCIeLinkCommand::OperationSetCurrentSpeed);
    Register("SET-ADVERTIZED-CAPABILITY", &PCIeLinkCommand::OperationSetAdvertizedCapability);
    Register("RESET-ADVERTIZED-CAPABILITY", &PCIeLinkCommand::OperationResetAdvertizedCapability);
    Register("GET-ALL-MAIN-STATES", &PCIeLinkCommand::OperationGetAllMainStates);
    Register("GET-ALL-SUB-STATES", &PCIeLinkCommand::OperationGetAllSubStates);
    Register("GET-ALL-EXIT-ARCS", &PCIeLinkCommand::OperationGetAllExitArcs);
    Register("SET-LINK-WIDTH", &PCIeLinkCommand::OperationSetLinkWidth);
    Register("SECONDARY-BUS-RESET", &PCIeLinkCommand::OperationSecondaryBusReset);
    Register("LINK-DISABLE", &PCIeLinkCommand::OperationLinkDisable);
    Register("PERFORM-EQ", &PCIeLinkCommand::OperationPerformEq);
    Register("SET-ASPM-STATE", &PCIeLinkCommand::OperationSetASPMState);
    Register("PM-ENABLE", &PCIeLinkCommand::OperationEnablePM);
    Register("GET-FRAMING-ERRORS", &PCIeLinkCommand::OperationGetFramingErrors);
    Register("GET-LTSSM-ERRORS", &PCIeLinkCommand::OperationGetLTSSMErrors);
    Register("CLEAR-FRAMING-ERRORS", &PCIeLinkCommand::OperationClearFramingErrors);
    Register("CLEAR-LTSSM-ERRORS", &PCIeLinkCommand::OperationClearLTSSMErrors);
}

SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationGetStatus, Scheme(kPcieLinkScheme + "GET-STATUS"), None, true,
                    adapter.PCIeLinkGetStatus(text))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationRetrainLink, WithoutInvalid(Scheme(kPcieLinkScheme + "RETRAIN")), None, false,
                    adapter.RetrainPCIELink())
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationSetCurrentSpeed, Scheme(kPcieLinkScheme + "SET-CURRENT-SPEED"), Required, false,
                    adapter.SetCurrentPCIeLinkSpeed(word))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationSetAdvertizedCapability, Scheme(kPcieLinkScheme + "SET-ADVERTIZED-CAPABILITY"),
                    Required, false, adapter.SetAdvertizedCapability(word, true))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationResetAdvertizedCapability,
                    Scheme(kPcieLinkScheme + "RESET-ADVERTIZED-CAPABILITY"), Required, false,
                    adapter.SetAdvertizedCapability(word, false))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationGetAllMainStates, Scheme(kPcieLinkScheme + "GET-ALL-MAIN-STATES"), None, true,
                    ListNames("LTSSM-Main-States", text,
                              [&](std::vector<std::string> &names) { return adapter.GetPCIeLTSSMAllMainStates(names); }))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationGetAllSubStates, Scheme(kPcieLinkScheme + "GET-ALL-SUB-STATES"), Required, true,
                    ListNames(word, text, [&](std::vector<std::string> &names) {
                        return adapter.GetPCIeLTSSMAllSubStates(word, names);
                    }))
// Any failing status but 1 reads as an adapter without the operation.
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationGetAllExitArcs,
                    (OpTexts{"PCIE-LINK GET-ALL-EXIT-ARCS command is missing a parameter.", "",
                             "Unsupported Adapter. PCIE-LINK GET-ALL-EXIT-ARCS not implemented.",
                             "PCIE-LINK GET-ALL-EXIT-ARCS failed. Invalid Sub State.",
                             "Unsupported Adapter. PCIE-LINK GET-ALL-EXIT-ARCS not implemented."}),
                    Required, true, ListNames(word, text, [&](std::vector<std::string> &names) {
                        return adapter.GetPCIeLTSSMAllExitArcs(word, names);
                    }))
// The standard decimal conversion: leading blanks and a sign, digits up to
// the first other character, 0 without digits; cut to 32 bits.
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationSetLinkWidth, Scheme(kPcieLinkScheme + "SET-LINK-WIDTH"), Required, false,
                    adapter.SetPCIeLinkWidth(static_cast<u32>(std::strtoll(word.c_str(), nullptr, 10))))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationSecondaryBusReset,
                    SchemeWith("PCIE-LINK SECONDARY-BUS-RESET", " command failed. Unable to locate parent bridge."),
                    None, false, adapter.PcieSecondaryBusReset())
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationLinkDisable,
                    SchemeWith("PCIE-LINK LINK-DISABLE", " failed. Missing or invalid parameters.",
                               " command failed. Parameter Missing."),
                    Switch, false, adapter.PcieLinkDisable(on))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationPerformEq,
                    SchemeWith("PCIE-LINK PERFORM-EQ", " command failed. Config space access issues."), None, false,
                    adapter.PciePerformEq())
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationSetASPMState,
                    SchemeWith("PCIE-LINK SET-ASPM-STATE", " command failed. Missing or invalid inputs.",
                               " command failed. Parameter Missing."),
                    Required, false, adapter.SetASPMState(word))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationEnablePM,
                    SchemeWith("PCIE-LINK PM-ENABLE", " command failed. Missing or invalid inputs.",
                               " command failed. Parameter Missing."),
                    Switch, false, adapter.PMEnable(on))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationGetFramingErrors, Scheme(kPcieLinkScheme + "GET-FRAMING-ERRORS"), None, true,
                    adapter.GetFramingErrors(text))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationGetLTSSMErrors, Scheme(kPcieLinkScheme + "GET-LTSSM-ERRORS"), None, true,
                    adapter.GetLTSSMErrors(text))
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationClearFramingErrors, Scheme(kPcieLinkScheme + "CLEAR-FRAMING-ERRORS"), None,
                    false, adapter.ClearFramingErrors())
SNIVA_TYPED_HANDLER(PCIeLinkCommand, OperationClearLTSSMErrors, Scheme(kPcieLinkScheme + "CLEAR-LTSSM-ERRORS"), None, false,
                    adapter.ClearLTSSMErrors())

void PCIeSummaryCommand::LoadFunctors()
{
    if (AcceptedSystemType(PcieTypedAccepts) == 0)
        return;
    Register("GET-STATUS", &PCIeSummaryCommand::OperationGetStatus);
    Register("CLEAR-ELASTIC-BUFFER", &PCIeSummaryCommand::OperationClearElasticBuffer);
}

SNIVA_TYPED_HANDLER(PCIeSummaryCommand, OperationGetStatus, WithoutInvalid(Scheme("SNIVA PCIE-SUMMARY GET-STATUS")),
                    None, true, adapter.GetPcieSummaryStatus(text))
// Its texts name the PCIE-LINK group; clients match them as they are.
SNIVA_TYPED_HANDLER(PCIeSummaryCommand, OperationClearElasticBuffer, Scheme(kPcieLinkScheme + "CLEAR-ELASTIC-BUFFER"), None,
                    false, adapter.ClearElasticBuffer())

void PCIeDeviceCommand::LoadFunctors()
{
    if (AcceptedSystemType(PcieTypedAccepts) == 0)
        return;
    Register("GET-STATUS", &PCIeDeviceCommand::OperationGetStatus);
    Register("START-COUNTERS", &PCIeDeviceCommand::OperationStartCounters);
    Register("STOP-COUNTERS", &PCIeDeviceCommand::OperationStopCounters);
    Register("RESET-COUNTERS", &PCIeDeviceCommand::OperationResetCounters);
    Register("CONFIGURE-COUNTERS", &PCIeDeviceCommand::OperationConfigureCounters);
}

SNIVA_TYPED_HANDLER(PCIeDeviceCommand, OperationGetStatus, Scheme("SNIVA PCIE-DEVICE GET-STATUS"), None, true,
                    adapter.PCIeDeviceGetStatus(text))
SNIVA_TYPED_HANDLER(PCIeDeviceCommand, OperationStartCounters, Scheme("PCIE-DEVICE START-COUNTERS", ""), None, false,
                    adapter.PCIeDeviceStartCounters())
SNIVA_TYPED_HANDLER(PCIeDeviceCommand, OperationStopCounters, Scheme("PCIE-DEVICE STOP-COUNTERS", ""), None, false,
                    adapter.PCIeDeviceStopCounters())
SNIVA_TYPED_HANDLER(PCIeDeviceCommand, OperationResetCounters,
                    WithoutInvalid(Scheme("PCIE-DEVICE RESET-COUNTERS", "")), None, false,
                    adapter.PCIeDeviceResetCounters())

void PCIeDeviceCommand::OperationConfigureCounters(CommandWords &words)
{
    static const OpTexts kTexts = [] {
        OpTexts texts = Scheme("PCIE-DEVICE CONFIGURE-COUNTERS", "");
        texts.missing = "Parameters missing. PCIE-DEVICE CONFIGURE-COUNTERS expects atleast one parameter.";
        return texts;
    }();
    if (words.empty()) {
        AddError(kTexts.missing);
        return;
    }
    // key:value words, split at every colon; the first pair under a key
    // stays and parts after the second are dropped. A word without a colon
    // has no value: the call is refused before the adapter sees it.
    std::map<std::string, std::string> pairs;
    for (const std::string &word : words) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) {
            AddError(kTexts.rejected);
            return;
        }
        const size_t end = word.find(':', colon + 1);
        pairs.emplace(word.substr(0, colon),
                      word.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1));
    }
    words.clear();
    RunTyped(ResolveAdapter(), GetResult(), kTexts, words, Argument::None, false,
             [&](CAdapter &adapter, const std::string &, bool, std::string &) {
                 return adapter.PCIeDeviceConfigureCounters(pairs);
             });
}

#undef SNIVA_TYPED_HANDLER

void PCIeLinkCommandImproved::LoadFunctors()
{
    struct Entry {
        const char *word;
        void (PCIeLinkCommandImproved::*handler)(CommandWords &);
        bool copper;  // offered on system type 17 too
    };
    static const Entry kEntries[] = {
        {"GET-STATUS", &PCIeLinkCommandImproved::OperationGetStatus, true},
        {"SET-LINK-SPEED", &PCIeLinkCommandImproved::OperationSetLinkSpeed, true},
        {"DISABLE-LB-ERROR-COUNT", &PCIeLinkCommandImproved::OperationDisableLBCount, true},
        {"RETRAIN", &PCIeLinkCommandImproved::OperationRetrain, true},
        {"SET-LINK-WIDTH", &PCIeLinkCommandImproved::OperationSetLinkWidth, true},
        {"SET-ASPM-STATE", &PCIeLinkCommandImproved::OperationSetASPMState, true},
        {"CLEAR-AER-ERRORS", &PCIeLinkCommandImproved::OperationClearAERErrors, true},
        {"PERFORM-EQ", &PCIeLinkCommandImproved::OperationPerformEq, false},
        {"CLEAR", &PCIeLinkCommandImproved::OperationClear, false},
    };
    const u32 type = ListSystemType();
    for (const Entry &entry : kEntries) {
        if (type == 16 || (type == 17 && entry.copper))
            Register(entry.word, entry.handler);
    }
}

void PCIeLinkCommandImproved::ReportError(const std::string &op, u32 status)
{
    if (status == 0)
        return;
    AddError(GetCmdErrorMessage(status, op));
    if (status == ZEL_INVALID_PARAMETER)
        AddError("Invalid input parameters.Use -H for help.");
}

// plain: the one text of RunListOperation; ReportError: with the second line
// of status 1.
#define SNIVA_LIST_LINK_HANDLER(Handler, word, shape, twoLines, call)                                                  \
    void PCIeLinkCommandImproved::Handler(CommandWords &words)                                                         \
    {                                                                                                                  \
        const std::string op = "PCIE-LINK " word;                                                                      \
        CAdapter *adapter = ResolveAdapter();                                                                          \
        auto run = [&](CAdapter &target, std::string &text) {                                                          \
            (void)words;                                                                                               \
            (void)text;                                                                                                \
            return target.call;                                                                                        \
        };                                                                                                             \
        if (!twoLines || !adapter) {                                                                                   \
            RunListOperation(adapter, GetResult(), op, ListShape::shape, run);                                         \
            return;                                                                                                    \
        }                                                                                                              \
        std::string text;                                                                                              \
        ReportError(op, run(*adapter, text));                                                                          \
    }

SNIVA_LIST_LINK_HANDLER(OperationGetStatus, "GET-STATUS", Reading, false,
                        PCIeLinkGetStatus(CommandWords(words.begin(), words.end()), text))
SNIVA_LIST_LINK_HANDLER(OperationSetLinkSpeed, "SET-LINK-SPEED", Acting, true, PCIeLinkSetCurrentSpeed(words))
SNIVA_LIST_LINK_HANDLER(OperationDisableLBCount, "DISABLE-LB-ERROR-COUNT", Acting, true, PCIeDisableLBErrCnt(words))
SNIVA_LIST_LINK_HANDLER(OperationRetrain, "RETRAIN", Acting, false, PCIeLinkRetrain())
SNIVA_LIST_LINK_HANDLER(OperationSetLinkWidth, "SET-LINK-WIDTH", Acting, true, PCIeLinkSetCurrentWidth(words))
SNIVA_LIST_LINK_HANDLER(OperationSetASPMState, "SET-ASPM-STATE", Acting, true, PCIeLinkSetCurrentASPMState(words))
SNIVA_LIST_LINK_HANDLER(OperationClearAERErrors, "CLEAR-AER-ERRORS", Acting, false, PCIeClearAERErrors())
SNIVA_LIST_LINK_HANDLER(OperationPerformEq, "PERFORM-EQ", Acting, false, PciePerformEqImproved(words))
SNIVA_LIST_LINK_HANDLER(OperationClear, "CLEAR", Acting, false, PCIeClear(words))

#undef SNIVA_LIST_LINK_HANDLER
