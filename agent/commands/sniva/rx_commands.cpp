// The RX nodes: the typed operations with their own texts, the eye-height
// margining record, and the list operations with the GET-EYE-SCORE scan.
#include "rx_commands.h"

#include <exception>
#include <vector>

#include "adapter.h"
#include "function_info.h"
#include "list_operation.h"
#include "pcie_rxtx_commands.h"
#include "rxtx_operation.h"
#include "zel_status.h"

namespace {

// Bits of system types 1 to 15 (bit 0 is type 1).
constexpr u32 kTypes1To15 = 0x7FFF;
constexpr u32 kTypes1To3And15 = 0x4007;
constexpr u32 kTypes5And7And11 = 0x450;
constexpr u32 kTypes3To13And15 = 0x5FFC;
constexpr u32 kTypes4To13 = 0x1FF8;
constexpr u32 kTypes1To3 = 0x7;
constexpr u32 kType15 = 0x4000;
constexpr u32 kTypes1To13And15 = 0x5FFF;

// The stored-result selectors of GET-EHM.
const char *const kEhmSelectors[] = {"NEG",   "POS",   "NEG-CF",          "POS-CF",     "NEG-E",
                                     "POS-E", "VTQM-TOOLS-JSON", "VTQM-TOOLS", "MONCAL-DATA"};

RxTxTexts TrainingLogTexts()
{
    RxTxTexts texts = LaneQueryTexts("RX GET-TRAINING-COEFF-LOGS");
    texts.invalid = texts.failed;
    texts.noLink = "RX GET-TRAINING-COEFF-LOGS failed. No Link Was Detected.";
    return texts;
}

RxTxTexts LoopbackTexts()
{
    RxTxTexts texts = SwitchTexts("RX SET-LOOPBACK");
    texts.missing = "Parameter(s) missing";
    texts.missingOne = "RX SET-LOOPBACK is missing a parameter.";
    return texts;
}

// Bits of system types 16 to 20 (bit 0 is type 16).
constexpr u32 kList16 = 0x1, kList17 = 0x2, kList19 = 0x8, kList20 = 0x10;

} // namespace

void RxCommand::LoadFunctors()
{
    static const OfferedOperation<RxCommand> kOperations[] = {
        {"GET-STATUS", &RxCommand::OperationGetStatus, kTypes1To15},
        {"GET-VOM", &RxCommand::OperationGetVOM, kTypes1To3And15},
        {"GET-EYE-SCORE", &RxCommand::OperationGetEyeScore, kTypes5And7And11},
        {"GET-TRAINING-COEFF-LOGS", &RxCommand::OperationGetTrainingCoeffLogs, kTypes3To13And15},
        {"GET-EHM", &RxCommand::OperationGetEHM, kTypes4To13},
        {"SET-FORCE-KX", &RxCommand::OperationSetForceKX, kTypes1To3},
        {"SET-FORCE-KX4", &RxCommand::OperationSetForceKX4, kTypes1To3},
        {"SET-LOOPBACK", &RxCommand::OperationSetLoopback, kType15},
        {"INVERT-POLARITY", &RxCommand::OperationRxPolarityInvert, kTypes1To13And15},
    };
    for (const auto *operation : OfferedOn(kOperations, AcceptedSystemType(RxTypedAccepts), 1))
        Register(operation->word, operation->handler);
}

SNIVA_LANE_QUERY_HANDLER(RxCommand, OperationGetStatus, LaneQueryTexts("SNIVA RX GET-STATUS"), true,
                         RxGetStatus(lane, text))
SNIVA_LANE_QUERY_HANDLER(RxCommand, OperationGetVOM, LaneQueryTexts("RX GET-VOM"), false, RxGetVOM(lane, text))
SNIVA_LANE_QUERY_HANDLER(RxCommand, OperationGetEyeScore, LaneQueryTexts("RX GET-EYE-SCORE"), false,
                         RxGetEyeScore(lane, text))
SNIVA_LANE_QUERY_HANDLER(RxCommand, OperationGetTrainingCoeffLogs, TrainingLogTexts(), false,
                         GetTrainingCoeffLogs(lane, text))

void RxCommand::OperationGetEHM(CommandWords &words)
{
    static const RxTxTexts kTexts = LaneQueryTexts("RX GET-EHM");
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(kTexts.noAdapter);
        return;
    }
    // Every run is on lane "0"; a word selects stored results or, as "0",
    // asks for the run itself. Any other word is an invalid lane.
    _EHM_PARAMS record{"NONE", "NONE", "JSON", 20, false, 80, 200, 13, 20, 100};
    std::string text;
    u32 status = ZEL_INVALID_PARAMETER;
    if (words.empty()) {
        status = adapter->RxGetEHM(record, "0", text);
    } else {
        const std::string word = words.front();
        words.pop_front();
        bool known = word == "0";
        for (const char *selector : kEhmSelectors) {
            if (word == selector) {
                record.results = word;
                known = true;
            }
        }
        if (known)
            status = adapter->RxGetEHM(record, "0", text);
    }
    ReportStatus(GetResult(), kTexts, status, &text);
}

SNIVA_LANE_SWITCH_HANDLER(RxCommand, OperationSetForceKX, SwitchTexts("RX SET-FORCE-KX"), SetForceKX(first, on))
SNIVA_LANE_SWITCH_HANDLER(RxCommand, OperationSetForceKX4, SwitchTexts("RX SET-FORCE-KX4"), SetForceKX4(first, on))
SNIVA_LANE_SWITCH_HANDLER(RxCommand, OperationSetLoopback, LoopbackTexts(), SetLoopback(first, on))

void RxCommand::OperationRxPolarityInvert(CommandWords &words)
{
    static const RxTxTexts kTexts = PolarityTexts("RX INVERT-POLARITY");
    RunPolarity(ResolveAdapter(), GetResult(), kTexts, words, "RX");
}

void RxCommandImproved::LoadFunctors()
{
    static const OfferedOperation<RxCommandImproved> kOperations[] = {
        {"GET-STATUS", &RxCommandImproved::OperationGetStatus, kList16 | kList17 | kList19 | kList20},
        {"GET-SNR", &RxCommandImproved::OperationGetSNRMarginStatus, kList17},
        {"GET-VOM", &RxCommandImproved::OperationGetVOM, kList17 | kList19},
        {"GET-EHM", &RxCommandImproved::OperationGetEHM, kList19 | kList20},
        {"DFX-BER-TEST", &RxCommandImproved::OperationDFXBERTest, kList19 | kList20},
        {"MEASURE-BER", &RxCommandImproved::OperationDFXMeasureBER, kList19 | kList20},
        {"GET-PPM", &RxCommandImproved::OperationGetPPM, kList20},
        {"INVERT-POLARITY", &RxCommandImproved::OperationRxPolarityInvert, kList20},
        {"GET-EYE-SCORE", &RxCommandImproved::OperationGetEyeScore, kList19},
    };
    for (const auto *operation : OfferedOn(kOperations, ListSystemType(), 16))
        Register(operation->word, operation->handler);
}

SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationGetStatus, "GET-STATUS", Reading, RxGetStatus(words, text))
SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationGetSNRMarginStatus, "GET-SNR", Reading,
                         RxGetSNRMarginStatus(words, text))
SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationGetVOM, "GET-VOM", Reading, RxGetVOM(words, text))
SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationGetEHM, "GET-EHM", Reading, RxGetEHM(words, text))
SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationDFXBERTest, "DFX-BER-TEST", Reading,
                         DFXTestBitErrorRate(words, text))
SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationDFXMeasureBER, "MEASURE-BER", Reading,
                         DFXMeasureBER(words, text))
SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationGetPPM, "GET-PPM", Reading, GetRxPPM(words, text))
SNIVA_GROUP_LIST_HANDLER(RxCommandImproved, "RX", OperationRxPolarityInvert, "INVERT-POLARITY", Acting,
                         SetRxInvertPolarity(words))


void RxCommandImproved::OperationGetEyeScore(CommandWords &words)
{
    static const std::string kLabel = "RX GET-EYE-SCORE";
    static const RxTxTexts kTexts = LaneQueryTexts(kLabel);
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(kTexts.noAdapter);
        return;
    }
    const std::string invalidInput = GetCmdErrorMessage(ZEL_INVALID_PARAMETER, kLabel);
    // The pieces of a selector word split at every colon; false (and the
    // invalid-input error) unless there are exactly two.
    auto selectorValue = [&](const std::string &word, std::string *value) {
        const std::vector<std::string> pieces = SplitAtColons(word);
        if (pieces.size() != 2) {
            AddError(invalidInput);
            return false;
        }
        *value = pieces[1];
        return true;
    };
    // The words are read and left in the list. The last word without a
    // colon is the lane; a malformed or refused selector ends the scan.
    std::string lane;
    for (const std::string &word : words) {
        std::string value;
        if (word.empty()) {
            lane.clear();
        } else if (word.rfind("PHY:", 0) == 0) {
            if (!selectorValue(word, &value))
                break;
            const u32 status = adapter->setCurrentPhy(value);
            if (status != 0) {
                AddError(GetCmdErrorMessage(status, kLabel));
                break;
            }
        } else if (word.rfind("SIDE:", 0) == 0) {
            if (!selectorValue(word, &value))
                break;
        } else if (word.find(':') == std::string::npos) {
            try {
                lane = word;
            } catch (const std::exception &) {
                lane.clear();
                break;
            }
        }
    }
    if (lane.empty()) {
        AddError(invalidInput);
        return;
    }
    std::string text;
    ReportStatus(GetResult(), kTexts, adapter->RxGetEyeScore(lane, text), &text);
}
