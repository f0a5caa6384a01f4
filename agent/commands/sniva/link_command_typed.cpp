// The typed LINK node: one table row per operation word with the system
// types that offer it, what it acts on (the adapter or its SerDes object),
// the words it takes and its texts; GET-TTL with its key words and the
// hand-over to the TTL command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adapter.h"
#include "adapter_commands.h"
#include "function_info.h"
#include "hss_base.h"
#include "json_writer.h"
#include "link_commands.h"
#include "number_word.h"
#include "rxtx_operation.h"
#include "zel_status.h"

namespace {

// System types as bits: bit (type - 1).
constexpr u32 T(u32 type) { return 1u << (type - 1); }
constexpr u32 kTypes12 = T(1) | T(2);
constexpr u32 kType3 = T(3);
constexpr u32 kTypesC = T(4) | T(5) | T(10) | T(11) | T(12) | T(13);
constexpr u32 kTypesD = T(6) | T(7) | T(8) | T(9);
constexpr u32 kType14 = T(14);
constexpr u32 kType15 = T(15);
constexpr u32 kAllTypes = kTypes12 | kType3 | kTypesC | kTypesD | kType14 | kType15;
constexpr u32 kFirstThree = kTypes12 | kType3;
constexpr u32 kWideSwitch = kFirstThree | kTypesC | kTypesD;
constexpr u32 kAdapterResets = kType3 | kType15;

enum class Target { Adapter, Hss };
enum class Args {
    None,
    Switch,      // "TRUE" or "FALSE"
    Word,        // one word, as typed
    WordFirst,   // as Word, checked before the SerDes object is looked for
    WordSwitch,  // a word, then "TRUE" or "FALSE"
    Five,        // five words
    AdminQ,      // nothing, or "ADMINQ"
};
enum class Output { None, Text, Modes };

struct LinkTexts {
    std::string noTarget, missing, rejected, invalid, notImplemented, failed;
};

const char kUnsupported[] = "Unsupported Adapter.";

// The texts of an operation labelled prefix: not implemented is "<prefix>
// command not implemented.", any other failure "<prefix><failed>", status 1
// the given text or the failure text.
LinkTexts Texts(const std::string &prefix, const std::string &noTarget, const std::string &invalid = "",
                const std::string &missing = "", const std::string &rejected = "", const char *failed = " failed.")
{
    LinkTexts texts{noTarget, missing, rejected, invalid, prefix + " command not implemented.", prefix + failed};
    if (texts.invalid.empty())
        texts.invalid = texts.failed;
    return texts;
}
// "SNIVA LINK <word>" reported as "command failed." and 1 as any other.
LinkTexts SnivaCommandTexts(const std::string &word, const std::string &rejected = "")
{
    const std::string prefix = "SNIVA LINK " + word;
    return Texts(prefix, "Unsupported Adapter. " + prefix + " command not implemented.", "", "", rejected,
                 " command failed.");
}
// "LINK <word>" with its own invalid-input text.
LinkTexts LinkResetTexts(const std::string &word)
{
    const std::string prefix = "LINK " + word;
    return Texts(prefix, "Unsupported Adapter. " + prefix + " command not implemented.", prefix + " failed. Invalid input.");
}
LinkTexts SwitchTexts(const std::string &word)
{
    const std::string prefix = "LINK " + word;
    return Texts(prefix, kUnsupported, prefix + " failed. Invalid input.", "Parameter Missing.",
                 prefix + " failed. Invalid input.");
}
LinkTexts WordTexts(const std::string &prefix)
{
    return Texts(prefix, kUnsupported, prefix + " failed. Missing or invalid inputs.",
                 prefix + " command is missing a parameter.");
}

struct Call {
    CAdapter &adapter;
    HSS_Base *hss;
    std::vector<std::string> words;  // the words the operation takes
    bool flag;
    std::string &text;
};
using LinkCall = std::function<u32(Call &)>;

struct LinkRow {
    const char *word;
    void (LinkCommand::*handler)(CommandWords &);
    u32 types;
    Target target;
    Args args;
    Output output;
    LinkTexts texts;
    LinkCall call;
};

#define ON_ADAPTER(expr) [](Call &c) { return c.adapter.expr; }
#define ON_HSS(expr) [](Call &c) { return c.hss->expr; }

const std::vector<LinkRow> &Rows()
{
    static const std::vector<LinkRow> rows = {
        {"RESTART-AUTO-NEG", &LinkCommand::OperationRestartAN, kAllTypes, Target::Hss, Args::None, Output::None,
         Texts("LINK RESTART-AUTO-NEG", kUnsupported), ON_HSS(RestartAN())},
        {"RESET-HW", &LinkCommand::OperationHardwareReset, kAdapterResets, Target::Adapter, Args::None, Output::None,
         SnivaCommandTexts("RESET-HW"), ON_ADAPTER(ResetHW())},
        {"RESET-SW", &LinkCommand::OperationSoftwareReset, kAdapterResets, Target::Adapter, Args::None, Output::None,
         SnivaCommandTexts("RESET-SW"), ON_ADAPTER(ResetSW())},
        {"EMP-RESET", &LinkCommand::OperationEMPReset, kFirstThree | kTypesD, Target::Adapter, Args::None,
         Output::None, LinkResetTexts("EMP-RESET"), ON_ADAPTER(EMPReset())},
        {"GLOBAL-RESET", &LinkCommand::OperationGlobalReset, kType3, Target::Adapter, Args::None, Output::None,
         LinkResetTexts("GLOBAL-RESET"), ON_ADAPTER(GlobalReset())},
        {"RESET-PCS", &LinkCommand::OperationResetPCS, kAdapterResets, Target::Adapter, Args::None, Output::None,
         LinkResetTexts("RESET-PCS"), ON_ADAPTER(ResetPCS())},
        {"GET-BANDWIDTH", &LinkCommand::OperationGetBandwidth, kAllTypes, Target::Adapter, Args::None, Output::Text,
         LinkResetTexts("GET-BANDWIDTH"), [](Call &c) { return c.adapter.GetTxRxBandwidth(c.text); }},
        {"GET-STATS", &LinkCommand::OperationGetStats, kWideSwitch | kType14, Target::Adapter, Args::None,
         Output::Text, SnivaCommandTexts("GET-STATS"), [](Call &c) { return c.adapter.LinkGetStats(c.text); }},
        {"GET-STATUS", &LinkCommand::OperationGetStatus, kAllTypes, Target::Hss, Args::AdminQ, Output::Text,
         SnivaCommandTexts("GET-STATUS", "SNIVA LINK GET-STATUS command failed. Invalid input parameter."),
         [](Call &c) { return c.hss->LinkGetStatus(c.text); }},
        {"FORCE-LINK-UP", &LinkCommand::OperationForceLinkUpEnabled, kWideSwitch, Target::Hss, Args::Switch,
         Output::None, SwitchTexts("FORCE-LINK-UP"), ON_HSS(ForceLinkUp(c.flag))},
        {"AUTO-NEG-ENABLED", &LinkCommand::OperationANEnabled, kFirstThree | kType15, Target::Hss, Args::Switch,
         Output::None, SwitchTexts("AUTO-NEG-ENABLED"), ON_HSS(AutoNeg(c.flag))},
        {"FEC-REQUEST-ENABLED", &LinkCommand::OperationFECRequestEnabled, kWideSwitch, Target::Hss, Args::Switch,
         Output::None, SwitchTexts("FEC-REQUEST-ENABLED"), ON_HSS(LinkFECRequest(c.flag))},
        {"FEC-CAPABILITY-ENABLED", &LinkCommand::OperationFECAbilityEnabled, kWideSwitch, Target::Hss, Args::Switch,
         Output::None, SwitchTexts("FEC-CAPABILITY-ENABLED"), ON_HSS(LinkFECAbility(c.flag))},
        {"CLAUSE-37-ENABLED", &LinkCommand::OperationANClause37Enabled, kFirstThree, Target::Hss, Args::Switch,
         Output::None, SwitchTexts("CLAUSE-37-ENABLED"), ON_HSS(ANClause37(c.flag))},
        {"PCS-ENABLED", &LinkCommand::OperationPCSEnabled, kFirstThree, Target::Hss, Args::Switch, Output::None,
         SwitchTexts("PCS-ENABLED"), ON_HSS(PCSEnabled(c.flag))},
        {"ENABLE-TXRX", &LinkCommand::OperationEnableTxRx, kAdapterResets, Target::Adapter, Args::Switch,
         Output::None, SwitchTexts("ENABLE-TXRX"), ON_ADAPTER(EnableTxRx(c.flag))},
        {"SET-SPEED", &LinkCommand::OperationSetSpeed, kFirstThree, Target::Hss, Args::Word, Output::None,
         WordTexts("LINK SET-SPEED"), ON_HSS(SetSpeed(c.words[0]))},
        {"SET-PMD", &LinkCommand::OperationSetPMD, kFirstThree, Target::Hss, Args::Word, Output::None,
         WordTexts("SNIVA LINK SET-PMD"), ON_HSS(SetPMD(c.words[0]))},
        {"SET-CAPABILITY", &LinkCommand::OperationSetCapability, kAllTypes, Target::Hss, Args::WordFirst,
         Output::None, WordTexts("LINK SET-CAPABILITY"), ON_HSS(SetCapability(c.words[0]))},
        {"RESET-CAPABILITY", &LinkCommand::OperationResetCapability, kAllTypes, Target::Hss, Args::WordFirst,
         Output::None, WordTexts("LINK RESET-CAPABILITY"), ON_HSS(ResetCapability(c.words[0]))},
        {"SET-CURRENT-SPEED", &LinkCommand::OperationSetCurrentSpeed, kFirstThree, Target::Adapter, Args::Word,
         Output::None, WordTexts("LINK SET-CURRENT-SPEED"), ON_ADAPTER(SetCurrentLinkSpeed(c.words[0]))},
        {"SET-LINK-MODE", &LinkCommand::OperationSetLinkMode, kFirstThree, Target::Adapter, Args::Word, Output::None,
         WordTexts("SNIVA LINK SET-LINK-MODE"), ON_ADAPTER(SetLinkModeZKT(c.words[0]))},
        {"CLEAR-FEC-COUNTERS", &LinkCommand::OperationClearFecCounters, kAdapterResets, Target::Adapter, Args::Word,
         Output::None,
         Texts("LINK CLEAR-FEC-COUNTERS", "Unsupported Adapter. LINK CLEAR-FEC-COUNTERS command not implemented.",
               "LINK CLEAR-FEC-COUNTERS failed. Missing or invalid LANE input.",
               "LINK CLEAR-FEC-COUNTERS command is missing input parameters."),
         ON_ADAPTER(ClearFecCounters(c.words[0]))},
        {"SET-FEC-REQUESTED", &LinkCommand::OperationSetFECRequested, kAdapterResets, Target::Adapter,
         Args::WordSwitch, Output::None,
         Texts("SNIVA LINK SET-FEC-REQUESTED", kUnsupported, "SNIVA LINK SET-FEC-REQUESTED. Missing or invalid inputs.",
               "SNIVA LINK SET-FEC-REQUESTED command requires at least 2 parameters.",
               "SNIVA LINK SET-FEC-REQUESTED. Invalid input parameters."),
         ON_ADAPTER(SetFecRequested(c.words[0], c.flag))},
        {"SET-PCS-CONFIG", &LinkCommand::OperationSetPCSConfig, kAdapterResets, Target::Adapter, Args::Five,
         Output::None,
         Texts("SNIVA LINK SET-PCS-CONFIG", kUnsupported, "SNIVA LINK SET-PCS-CONFIG failed. Missing or invalid inputs.",
               "SNIVA LINK SET-PCS-CONFIG command is missing parameters. 5 parameters required in order: speed, "
               "termination, autoneg, fec, mode."),
         ON_ADAPTER(SetPCSConfig(c.words[0], c.words[1], c.words[2], c.words[3], c.words[4]))},
        {"GET-VALID-LINK-MODES", &LinkCommand::OperationGetValidModes, kFirstThree, Target::Hss, Args::None,
         Output::Modes,
         Texts("SNIVA LINK GET-VALID-LINK-MODES", kUnsupported,
               "SNIVA LINK GET-VALID-LINK-MODES failed. Missing or invalid inputs."),
         nullptr},
        // No word leads to it.
        {"RESET", &LinkCommand::OperationReset, 0, Target::Hss, Args::None, Output::None,
         Texts("LINK RESET", kUnsupported, "LINK RESET failed. Invalid input."), ON_HSS(resetLink())},
    };
    return rows;
}

#undef ON_ADAPTER
#undef ON_HSS

const LinkRow &RowOf(void (LinkCommand::*handler)(CommandWords &))
{
    for (const LinkRow &row : Rows()) {
        if (row.handler == handler)
            return row;
    }
    std::abort();  // every handler of the table has a row
}

// The words the row takes; false after recording why they were refused.
bool TakeWords(const LinkRow &row, const CommandWords &words, CFunctionInfo *result, Call *call)
{
    auto refuse = [&](const std::string &text) {
        result->AddError(text);
        return false;
    };
    const std::vector<std::string> given(words.begin(), words.end());
    switch (row.args) {
    case Args::None:
    case Args::AdminQ:
        return true;
    case Args::Switch:
        if (given.empty())
            return refuse(row.texts.missing);
        if (!ReadFlag(given[0], &call->flag))
            return refuse(row.texts.rejected);
        return true;
    case Args::Word:
    case Args::WordFirst:
        if (given.empty())
            return refuse(row.texts.missing);
        call->words = {given[0]};
        return true;
    case Args::WordSwitch:
        if (given.size() < 2)
            return refuse(row.texts.missing);
        if (!ReadFlag(given[1], &call->flag))
            return refuse(row.texts.rejected);
        call->words = {given[0]};
        return true;
    case Args::Five:
        if (given.size() < 5)
            return refuse(row.texts.missing);
        call->words.assign(given.begin(), given.begin() + 5);
        return true;
    }
    return true;
}

void RunRow(const LinkRow &row, CAdapter *adapter, CFunctionInfo *result, CommandWords &words)
{
    if (!result)
        return;
    std::string text;
    // SET-CAPABILITY and RESET-CAPABILITY look at their word before the
    // SerDes object.
    if (row.args == Args::WordFirst && words.empty()) {
        result->AddError(row.texts.missing);
        return;
    }
    HSS_Base *hss = adapter ? adapter->currentHss : nullptr;
    if (!adapter || (row.target == Target::Hss && !hss)) {
        result->AddError(row.texts.noTarget);
        return;
    }
    Call bound{*adapter, hss, {}, false, text};
    if (row.args == Args::AdminQ && !words.empty()) {
        if (words.front() != "ADMINQ") {
            result->AddError(row.texts.rejected);
            return;
        }
        adapter->adminqLinkStatus = true;
    }
    if (!TakeWords(row, words, result, &bound))
        return;
    u32 status;
    if (row.output == Output::Modes) {
        std::vector<std::string> modes;
        status = hss->GetValidLinkModes(modes);
        if (status == 0) {
            JSONWriter writer;
            writer.AddKeyValue("Valid-Link-Modes", modes);
            text = writer.GetJsonString();
        }
    } else {
        status = row.call(bound);
    }
    if (status == 0) {
        if (row.output != Output::None)
            result->AddResult(text);
        return;
    }
    result->AddError(status == ZEL_NOT_IMPLEMENTED     ? row.texts.notImplemented
                     : status == ZEL_INVALID_PARAMETER ? row.texts.invalid
                                                       : row.texts.failed);
}

bool LinkTypedAccepts(u32 type)
{
    return type >= 1 && type <= 15;
}

// GET-TTL's key words, tested in this order; each must open its word.
struct TtlKey {
    const char *key;
    u64 _TTL_PARAMS::*field;
};
const TtlKey kTtlKeys[] = {
    {"GDI:", &_TTL_PARAMS::glitchDurationMs}, {"GDS:", &_TTL_PARAMS::glitchSampleIntervalMs},
    {"T:", &_TTL_PARAMS::timeoutMs},          {"TS:", &_TTL_PARAMS::initialWaitMs},
    {"PS:", &_TTL_PARAMS::pollIntervalMs},
};
// The longest wait a GET-TTL number may ask for: ten minutes.
constexpr long long kTtlMaxMs = 600000;

bool StartsWith(const std::string &word, const char *key)
{
    return word.compare(0, std::char_traits<char>::length(key), key) == 0;
}

LINKDOWN_METHOD MethodOfName(const std::string &name)
{
    static const char *const kNames[] = {"AN-RESTART", "AQ-RESET", "MAC-RESET", "PHY-RESET"};
    for (int i = 0; i < 4; i++) {
        if (name == kNames[i])
            return static_cast<LINKDOWN_METHOD>(i);
    }
    return LINKDOWN_AN_RESTART;
}

// Reads the key words into params. False for a number outside 0 to 600000
// ms: a negative or huge one would block the agent for ages.
bool ReadTtlWords(const CommandWords &words, _TTL_PARAMS *params)
{
    for (const std::string &word : words) {
        bool known = false;
        for (const TtlKey &key : kTtlKeys) {
            if (!StartsWith(word, key.key))
                continue;
            s64 value = 0;
            if (!ReadNumber(std::string_view(word).substr(std::strlen(key.key)), NumberForm::Lenient(), 0, kTtlMaxMs,
                            &value))
                return false;
            params->*key.field = static_cast<u64>(value);
            known = true;
            break;
        }
        if (!known && StartsWith(word, "LD:")) {
            params->linkDownMethod = MethodOfName(word.substr(3));
            known = true;
        }
        if (!known) {
            std::fputs("invalid param\r\n", stdout);
            std::fflush(stdout);
        }
    }
    return true;
}

bool MeasuresThroughAdapter(u64 macType)
{
    return (macType & ~u64{2}) == 0x50001 || (macType >= 0x30004 && macType <= 0x30006);
}

} // namespace

void LinkCommand::LoadFunctors()
{
    const u32 type = AcceptedSystemType(LinkTypedAccepts);
    if (type == 0)
        return;
    for (const LinkRow &row : Rows()) {
        if (row.types & T(type))
            Register(row.word, row.handler);
    }
    Register("GET-TTL", &LinkCommand::OperationGetTTL);
}

#define LINK_ROW_HANDLER(name)                                                                                         \
    void LinkCommand::name(CommandWords &words) { RunRow(RowOf(&LinkCommand::name), ResolveAdapter(), GetResult(), words); }
LINK_ROW_HANDLER(OperationRestartAN)
LINK_ROW_HANDLER(OperationHardwareReset)
LINK_ROW_HANDLER(OperationSoftwareReset)
LINK_ROW_HANDLER(OperationEMPReset)
LINK_ROW_HANDLER(OperationGlobalReset)
LINK_ROW_HANDLER(OperationResetPCS)
LINK_ROW_HANDLER(OperationGetBandwidth)
LINK_ROW_HANDLER(OperationGetStats)
LINK_ROW_HANDLER(OperationGetStatus)
LINK_ROW_HANDLER(OperationForceLinkUpEnabled)
LINK_ROW_HANDLER(OperationANEnabled)
LINK_ROW_HANDLER(OperationFECRequestEnabled)
LINK_ROW_HANDLER(OperationFECAbilityEnabled)
LINK_ROW_HANDLER(OperationANClause37Enabled)
LINK_ROW_HANDLER(OperationPCSEnabled)
LINK_ROW_HANDLER(OperationEnableTxRx)
LINK_ROW_HANDLER(OperationSetSpeed)
LINK_ROW_HANDLER(OperationSetPMD)
LINK_ROW_HANDLER(OperationSetCapability)
LINK_ROW_HANDLER(OperationResetCapability)
LINK_ROW_HANDLER(OperationSetCurrentSpeed)
LINK_ROW_HANDLER(OperationSetLinkMode)
LINK_ROW_HANDLER(OperationClearFecCounters)
LINK_ROW_HANDLER(OperationSetFECRequested)
LINK_ROW_HANDLER(OperationSetPCSConfig)
LINK_ROW_HANDLER(OperationGetValidModes)
LINK_ROW_HANDLER(OperationReset)
#undef LINK_ROW_HANDLER

void LinkCommand::OperationGetSupportedSpeeds(CommandWords &)
{
    CAdapter *adapter = ResolveAdapter();
    std::vector<std::string> speeds;
    if (adapter && adapter->GetSupportedLinkSpeeds(speeds) == 0) {
        JSONWriter writer;
        writer.AddKeyValue("supported-link-speeds", speeds);
        AddResult(writer.GetJsonString());
        return;
    }
    AddError("Unsupported Adapter. LINK GET-SUPPORTED-SPEEDS not implemented.");
}

void LinkCommand::OperationGetTTL(CommandWords &words)
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("LINK GET-TTL failed.");
    } else if (MeasuresThroughAdapter(adapter->macType)) {
        _TTL_PARAMS params = LinkTtlDefaults();
        if (!ReadTtlWords(words, &params)) {
            AddError("LINK GET-TTL failed. Missing or invalid LANE input.");
            return;
        }
        std::string text;
        const u32 status = adapter->getTTL(params, "", text);
        if (status == 0)
            AddResult(text);
        else
            AddError(status == ZEL_NOT_IMPLEMENTED     ? "LINK GET-TTL command not implemented."
                     : status == ZEL_INVALID_PARAMETER ? "LINK GET-TTL failed. Missing or invalid LANE input."
                                                       : "LINK GET-TTL failed.");
        return;
    }
    // The TTL command measures with its own defaults and reports itself.
    char word[] = "TTL";
    char *argv[] = {word, nullptr};
    vexaCommandTTL(nullptr, 1, argv, GetSelector());
}
