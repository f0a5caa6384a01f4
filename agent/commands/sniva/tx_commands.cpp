// The TX nodes: the typed operations with their own texts and the word
// rules of the forced FFE coefficients, and the list operations.
#include "tx_commands.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "adapter.h"
#include "command_checks.h"
#include "function_info.h"
#include "json_writer.h"
#include "list_operation.h"
#include "pcie_rxtx_commands.h"
#include "rxtx_operation.h"
#include "zel_status.h"

namespace {

// Bits of system types 1 to 15 (bit 0 is type 1): the three groups.
constexpr u32 kTypes4And5And10To13 = 0x1E18;
constexpr u32 kTxTypes1To3And15 = 0x4007;
constexpr u32 kTypes6To9 = 0x1E0;
constexpr u32 kAllTypedGroups = kTypes4And5And10To13 | kTxTypes1To3And15 | kTypes6To9;

// Bits of system types 16 to 20 (bit 0 is type 16).
constexpr u32 kTxList16 = 0x1, kTxList17 = 0x2, kList18 = 0x4, kTxList19 = 0x8, kTxList20 = 0x10;

// The value of a decimal digit text, saturating far above any tap or lane.
u32 DigitsValue(const std::string &digits)
{
    u32 value = 0;
    for (char c : digits)
        value = value > 100000 ? value : value * 10 + static_cast<u32>(c - '0');
    return value;
}

bool AllZeros(const std::string &digits)
{
    return digits.find_first_not_of('0') == std::string::npos;
}

// A pre- or post-cursor entered as zero or a negative number: its magnitude.
// The unsigned form is taken only for zero ("0", "00"), so "05" is not
// read as -5.
bool CursorMagnitude(const std::string &value, s8 *tap)
{
    const bool negative = !value.empty() && value[0] == '-';
    const std::string digits = negative ? value.substr(1) : value;
    if (!IsNumber(digits) || (!negative && !AllZeros(digits)))
        return false;
    const u32 magnitude = DigitsValue(digits);
    if (magnitude >= 64)
        return false;
    *tap = static_cast<s8>(magnitude);
    return true;
}

bool MainTap(const std::string &value, s8 *tap)
{
    if (!IsNumber(value) || DigitsValue(value) >= 64)
        return false;
    *tap = static_cast<s8>(DigitsValue(value));
    return true;
}

// A lane beyond 255 would wrap onto another lane; it stays "no lane" (255),
// which the adapter refuses.
bool TxLaneNumber(const std::string &value, u8 *lane)
{
    if (!IsNumber(value))
        return false;
    const u32 number = DigitsValue(value);
    *lane = static_cast<u8>(number > 255 ? 255 : number);
    return true;
}

// A signed decimal number read up to its first other character; 0 without
// digits; kept within 32 bits.
s32 LenientSigned(const std::string &value)
{
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    return static_cast<s32>(number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : number);
}

// One SET-TXFFE-FORCE word: its prefix (any case), whether it must split
// into exactly two pieces, and what its value sets.
struct ForceField {
    const char *prefix;
    bool exactlyTwo;
    bool (*apply)(const std::string &value, PHY_PARAM *param);
};

const ForceField kForceFields[] = {
    {"L:", true, [](const std::string &v, PHY_PARAM *p) { return TxLaneNumber(v, &p->lane); }},
    {"CM1:", true, [](const std::string &v, PHY_PARAM *p) { return CursorMagnitude(v, &p->cm1); }},
    {"C0:", true, [](const std::string &v, PHY_PARAM *p) { return MainTap(v, &p->c0); }},
    {"C1:", true, [](const std::string &v, PHY_PARAM *p) { return CursorMagnitude(v, &p->c1); }},
    // The side is chosen with "SIDE:"; here it is only checked.
    {"S:", false, [](const std::string &v, PHY_PARAM *) { return v == "HOST" || v == "LINE"; }},
    {"T:", false,
     [](const std::string &v, PHY_PARAM *p) {
         p->modeText = v;
         return true;
     }},
    {"BLC:", false,
     [](const std::string &v, PHY_PARAM *p) {
         p->balanceLegCode = LenientSigned(v);
         return true;
     }},
    {"BLS:", false, [](const std::string &v, PHY_PARAM *p) { return ReadFlag(v, &p->balanceLegEnable); }},
};

RxTxTexts EnableForceTexts()
{
    RxTxTexts texts = SwitchTexts("TX ENABLE-TXFFE-FORCE");
    texts.missing = "Parameter(s) missing";
    texts.missingOne = "TX ENABLE-TXFFE-FORCE is missing a parameter.";
    return texts;
}

RxTxTexts ForceTexts()
{
    RxTxTexts texts = LaneQueryTexts("TX SET-TXFFE-FORCE");
    texts.missing = texts.missingOne =
        "TX SET-TXFFE-FORCE command is missing input parameters. At least 2 parameters are necessary.";
    texts.rejected = "TX SET-TXFFE-FORCE failed. Missing or invalid input.";
    return texts;
}

// The texts of an operation of two or more words: no word, one word, a
// refused word or status 1.
RxTxTexts WordsTexts(const std::string &op, const std::string &missing, const std::string &missingOne,
                     const std::string &invalid)
{
    RxTxTexts texts = LaneQueryTexts(op);
    texts.missing = missing;
    texts.missingOne = missingOne;
    texts.invalid = texts.rejected = invalid;
    return texts;
}

// The texts of SET-DFX-MODE and SET-PATTERN, which name their two words.
RxTxTexts LaneAndNameTexts(const std::string &op, const std::string &second)
{
    const std::string usage = op + " <LANE> <" + second + ">";
    return WordsTexts(op, usage + " command is missing input parameters. Atleast 2 parameters are necessary. ",
                      usage + " command requires 2 parameters.", op + " failed. Missing or invalid input.");
}

using WordsCall = std::function<u32(CAdapter &adapter, const std::vector<std::string> &taken)>;

// Takes two words and, up to count, the next ones ("NONE" for each that is
// missing); then looks at the adapter and calls.
void RunWords(CAdapter *adapter, CFunctionInfo *result, const RxTxTexts &texts, CommandWords &words, size_t count,
              const WordsCall &call)
{
    if (!result)
        return;
    if (words.size() < 2) {
        result->AddError(words.empty() ? texts.missing : texts.missingOne);
        words.clear();
        return;
    }
    std::vector<std::string> taken;
    while (taken.size() < count) {
        if (words.empty()) {
            taken.push_back("NONE");
            continue;
        }
        taken.push_back(words.front());
        words.pop_front();
    }
    if (!adapter) {
        result->AddError(texts.noAdapter);
        return;
    }
    ReportStatus(result, texts, call(*adapter, taken), nullptr);
}

} // namespace

bool ReadTxffeForceWords(const CommandWords &words, PHY_PARAM *param)
{
    *param = PHY_PARAM();
    param->lane = 255;
    param->cm1 = param->c0 = param->c1 = 127;
    param->modeText = "NO_INPUT";
    param->balanceLegCode = -1;
    param->balanceLegEnable = false;
    for (const std::string &word : words) {
        const ForceField *field = nullptr;
        for (const ForceField &candidate : kForceFields) {
            const size_t length = std::char_traits<char>::length(candidate.prefix);
            if (word.size() >= length && strncasecmp(word.c_str(), candidate.prefix, length) == 0) {
                field = &candidate;
                break;
            }
        }
        if (!field)
            return false;
        const std::vector<std::string> pieces = SplitAtColons(word);
        if ((field->exactlyTwo && pieces.size() != 2) || !field->apply(pieces[1], param))
            return false;
    }
    return true;
}

void TxCommand::LoadFunctors()
{
    static const OfferedOperation<TxCommand> kOperations[] = {
        {"GET-STATUS", &TxCommand::OperationGetStatus, kAllTypedGroups},
        {"INVERT-POLARITY", &TxCommand::OperationTxPolarityInvert, kAllTypedGroups},
        {"SET-TXFFE-FORCE", &TxCommand::OperationForceTXFFE, kAllTypedGroups},
        {"SET-TXFFE-INITIAL", &TxCommand::OperationSetTXFFEInitial, kTxTypes1To3And15},
        {"ENABLE-TXFFE-FORCE", &TxCommand::OperationEnableForceTXFFE, kTxTypes1To3And15},
        {"SET-FORCE-MODE", &TxCommand::OperationTxSetForceMode, kTxTypes1To3And15},
        {"SET-DFX-MODE", &TxCommand::OperationTxSetDfxMode, kTypes6To9},
        {"SET-PATTERN", &TxCommand::OperationTXSetPattern, kAllTypedGroups},
        {"GET-VALID-PATTERNS", &TxCommand::OperationTxGetValidPatterns, kTxTypes1To3And15},
    };
    for (const auto *operation : OfferedOn(kOperations, AcceptedSystemType(TxTypedAccepts), 1))
        Register(operation->word, operation->handler);
}

SNIVA_LANE_QUERY_HANDLER(TxCommand, OperationGetStatus, LaneQueryTexts("TX GET-STATUS"), true,
                         TxGetStatus(lane, text))

void TxCommand::OperationTxPolarityInvert(CommandWords &words)
{
    static const RxTxTexts kTexts = PolarityTexts("TX INVERT-POLARITY");
    RunPolarity(ResolveAdapter(), GetResult(), kTexts, words, "TX");
}

void TxCommand::OperationForceTXFFE(CommandWords &words)
{
    static const RxTxTexts kTexts = ForceTexts();
    if (words.size() < 2) {
        AddError(kTexts.missing);
        return;
    }
    PHY_PARAM param;
    const bool read = ReadTxffeForceWords(words, &param);
    words.clear();
    if (!read) {
        AddError(kTexts.rejected);
        return;
    }
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(kTexts.noAdapter);
        return;
    }
    ReportStatus(GetResult(), kTexts, adapter->SetTXFFEForce(param), nullptr);
}

void TxCommand::OperationSetTXFFEInitial(CommandWords &words)
{
    static const RxTxTexts kTexts = WordsTexts(
        "TX SET-TXFFE-INITIAL",
        "TX SET-TXFFE-INITIAL command is missing input parameters. At least 2 parameters are necessary.",
        "TX SET-TXFFE-INITIAL command needs at least 2 parameters.",
        "TX SET-TXFFE-INITIAL failed. Missing or invalid inputs.");
    RunWords(ResolveAdapter(), GetResult(), kTexts, words, 4,
             [](CAdapter &adapter, const std::vector<std::string> &w) {
                 return adapter.SetTXFFEInitial(w[0], w[1], w[2], w[3]);
             });
}

SNIVA_LANE_SWITCH_HANDLER(TxCommand, OperationEnableForceTXFFE, EnableForceTexts(), EnableForcedTXFFE(first, on))

void TxCommand::OperationTxSetForceMode(CommandWords &words)
{
    static const RxTxTexts kTexts =
        WordsTexts("TX SET-FORCE-MODE",
                   "TX SET-FORCE-MODE command is missing input parameters. Atleast 2 parameters are necessary.",
                   "TX SET-FORCE-MODE command requires atleast 2 parameters.",
                   "TX SET-FORCE-MODE failed. Missing or invalid input parameters.");
    // The flag word is judged after the adapter is found.
    RunWords(ResolveAdapter(), GetResult(), kTexts, words, 3,
             [](CAdapter &adapter, const std::vector<std::string> &w) {
                 bool on = false;
                 return ReadFlag(w[1], &on) ? adapter.TxSetForceMode(w[0], on, w[2]) : ZEL_INVALID_PARAMETER;
             });
}

void TxCommand::OperationTxSetDfxMode(CommandWords &words)
{
    static const RxTxTexts kTexts = LaneAndNameTexts("TX SET-DFX-MODE", "DFX-MODE");
    RunWords(ResolveAdapter(), GetResult(), kTexts, words, 2,
             [](CAdapter &adapter, const std::vector<std::string> &w) { return adapter.SetDfxMode(w[0], w[1]); });
}

void TxCommand::OperationTXSetPattern(CommandWords &words)
{
    static const RxTxTexts kTexts = LaneAndNameTexts("TX SET-PATTERN", "PATTERN");
    RunWords(ResolveAdapter(), GetResult(), kTexts, words, 2,
             [](CAdapter &adapter, const std::vector<std::string> &w) { return adapter.TxSetPattern(w[0], w[1]); });
}

void TxCommand::OperationTxGetValidPatterns(CommandWords &)
{
    static const RxTxTexts kTexts = LaneQueryTexts("TX GET-VALID-PATTERNS");
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(kTexts.noAdapter);
        return;
    }
    std::vector<std::string> names;
    const u32 status = adapter->TxGetValidPatterns(names);
    std::string text;
    if (status == 0) {
        JSONWriter list;
        list.AddKeyValue("Patterns", names);
        text = list.GetJsonString();
    }
    ReportStatus(GetResult(), kTexts, status, &text);
}

void TxCommandImproved::LoadFunctors()
{
    static const OfferedOperation<TxCommandImproved> kOperations[] = {
        {"GET-STATUS", &TxCommandImproved::OperationGetStatus, kTxList16 | kTxList17 | kTxList19 | kTxList20},
        {"SET-PATTERN", &TxCommandImproved::OperationTXSetPattern, kTxList16 | kTxList17 | kList18 | kTxList19 | kTxList20},
        {"SET-IEEE-TEST-MODE", &TxCommandImproved::OperationTXSetIeeePattern, kTxList17},
        {"DFX-ERROR-INJECT", &TxCommandImproved::OperationDFXErrorInject, kTxList20},
        {"SET-TXFFE-FORCE", &TxCommandImproved::OperationForceTXFFE, kTxList16 | kTxList17 | kTxList19},
        {"ENABLE-SERDES", &TxCommandImproved::OperationEnableSerdes, kTxList16 | kTxList19},
        {"INVERT-POLARITY", &TxCommandImproved::OperationTxPolarityInvert, kTxList20},
    };
    for (const auto *operation : OfferedOn(kOperations, ListSystemType(), 16))
        Register(operation->word, operation->handler);
}

SNIVA_GROUP_LIST_HANDLER(TxCommandImproved, "TX", OperationGetStatus, "GET-STATUS", Reading, TxGetStatus(words, text))
SNIVA_GROUP_LIST_HANDLER(TxCommandImproved, "TX", OperationTXSetPattern, "SET-PATTERN", Reading,
                         TxSetPattern(words, text))
SNIVA_GROUP_LIST_HANDLER(TxCommandImproved, "TX", OperationTXSetIeeePattern, "SET-IEEE-TEST-MODE", Reading,
                         TxSetPattern(words, text))
SNIVA_GROUP_LIST_HANDLER(TxCommandImproved, "TX", OperationDFXErrorInject, "DFX-ERROR-INJECT", Reading,
                         DFXInjectError(words, text))
SNIVA_GROUP_LIST_HANDLER(TxCommandImproved, "TX", OperationForceTXFFE, "SET-TXFFE-FORCE", Acting, SetTxffeForce(words))
SNIVA_GROUP_LIST_HANDLER(TxCommandImproved, "TX", OperationEnableSerdes, "ENABLE-SERDES", Acting, TxEnableSerdes(words))
SNIVA_GROUP_LIST_HANDLER(TxCommandImproved, "TX", OperationTxPolarityInvert, "INVERT-POLARITY", Acting,
                         SetTxInvertPolarity(words))

