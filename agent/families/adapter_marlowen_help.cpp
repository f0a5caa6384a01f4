// The Marlowen family's help catalogue: 28 entries of the structured
// commands' operations, answered by Adapter_Marlowen::getHelp through the
// shared entry builder. Every lane operation names the internal
// Ravesk73MLW PHY, the eye score the external LDRV PHY.
#include <string>
#include <vector>

#include "adapter_marlowen.h"
#include "help_catalogue.h"

namespace {

using namespace help_catalogue;

const HelpValue kMlw("RAVESK73_MLW");
const HelpValue kMlwLdrv("LDRV");
const HelpValue kMlwSides(std::vector<std::string>{"LINE", "HOST"});
const HelpValue kMlwLaneZero(std::vector<int>{0});
const HelpValue kMlwPatterns(std::vector<std::string>{"SQUARE8", "HIGHFREQ", "PRBS9", "PRBS31"});
const HelpValue kMlwCaptureModes(std::vector<std::string>{"WRAP-AROUND", "LOG-UNTIL-FULL"});
const HelpValue kMlwTxffeTables(std::vector<std::string>{
    "SFI-10G-DA", "10G-OPTICAL-OBSERVED", "SFI-10G-SR", "SFI-10G-LR", "10G-KR-PRESET", "10G-KR-OBSERVED",
    "1G-KX-STORED", "1G-SX-STORED", "1G-LX-STORED", "1G-OBSERVED", "2.5G-KX"});
const HelpValue kMlwBalanceRange("0 to 100");
const HelpValue kMlwCapabilities(std::vector<std::string>{"1G-KX", "10G-KR", "1G-KX-EEE", "10G-KR-EEE"});

constexpr const char *kMlwBare = " PHY:x SIDE:y", *kMlwLane = " PHY:x SIDE:y a",
                      *kMlwLaneAnd = " PHY:x SIDE:y a b", *kMlwOne = " PHY:x SIDE:y z";

// In the catalogue's order.
const std::vector<HelpEntry> &MarlowenCatalogue()
{
    const HelpValue &m = kMlw;
    static const std::vector<HelpEntry> entries = {
        {"FW EXECUTION-TRACKER-CAPTURE", kMlwOne, "Captures the execution tracker.", m, {{"z", kOnOff}}},
        {"FW EXECUTION-TRACKER-CAPTURE-MODE", kMlwOne, "Sets capture mode of the execution tracker.", m,
         {{"z", kMlwCaptureModes}}},
        {"FW EXECUTION-TRACKER-CLEAR", kMlwBare, "Clears the execution tracker.", m, {}},
        {"FW EXECUTION-TRACKER-ENABLE", kMlwOne, "Enables/disables the execution tracker.", m, {{"z", kOnOff}}},
        {"FW EXECUTION-TRACKER-GET-STATUS", kMlwBare, "Gets status of the execution tracker.", m, {}},
        {"FW GET-ALEF-DATA", kMlwBare, "Gets ALEF Data", m, {}},
        {"TX GET-STATUS", kMlwLane, "Gets all TX status.", m, {{"a", kMlwLaneZero}}},
        {"TX INVERT-POLARITY", kMlwLaneAnd, "Inverts TX polarity", m, {{"a", kMlwLaneZero}, {"b", kOnOff}}},
        {"TX SET-PATTERN", kMlwLaneAnd, "Sets pattern", m, {{"a", kMlwLaneZero}, {"b", kMlwPatterns}}},
        {"TX SET-TXFFE-FORCE", " PHY:x SIDE:y L:a CM1:b C0:c C1:d T:e BLC:f BLS:g",
         "Sets FORCED TXFFE coefficients. Sum of coefficients <= 63", m,
         {{"a", kMlwLaneZero},
          {"b", kPrePostRange},
          {"c", kMainRange},
          {"d", kPrePostRange},
          {"e", kMlwTxffeTables},
          {"f", kMlwBalanceRange},
          {"g", kOnOff}}},
        {"RX GET-EHM", kMlwLane, "Gets EHM.", m, {{"a", kMlwLaneZero}}},
        {"RX GET-EYE-SCORE", kMlwLane, "Gets Eye score.", kMlwLdrv, {{"a", kMlwLaneZero}}},
        {"RX GET-STATUS", kMlwLane, "Gets all RX status.", m, {{"a", kMlwLaneZero}}},
        {"RX GET-TRAINING-COEFF-LOGS", kMlwBare, "Gets log of training coefficients.", m, {}},
        {"RX INVERT-POLARITY", kMlwLaneAnd, "Inverts RX polarity", m, {{"a", kMlwLaneZero}, {"b", kOnOff}}},
        {"SUMMARY GET-STATUS", kMlwBare, "Gets SUMMARY of the device", kAnyPhy, {}},
        {"LANE GET-STATUS", kMlwBare, "Gets status of each LANE.", kAnyPhy, {}},
        {"MODULE-INFO GET-ALL", kMlwBare, "Gets all information about connected MODULE.", kAnyPhy, {}},
        {"LINK FEC-CAPABILITY-ENABLED", kMlwOne, "Enables/disables FEC capability", m, {{"z", kOnOff}}},
        {"LINK FEC-REQUEST-ENABLED", kMlwOne, "Enables/disables FEC request", m, {{"z", kOnOff}}},
        {"LINK FORCE-LINK-UP", kMlwOne, "Enables/disables force link up", m, {{"z", kOnOff}}},
        {"LINK GET-BANDWIDTH", kMlwBare, "Gets link bandwidth", m, {}},
        {"LINK GET-STATS", kMlwBare, "Gets link statistics and counters values.", m, {}},
        {"LINK GET-STATUS", kMlwBare, "Get all status information about LINK.", m, {}},
        {"LINK GET-TTL", kMlwBare, "Gets Time to Link (TTL)", m, {}},
        {"LINK RESET-CAPABILITY", kMlwOne, "Removes the selected link capability from the advertised list.", m,
         {{"z", kMlwCapabilities}}},
        {"LINK RESTART-AUTO-NEG", kMlwBare, "Restarts AN or resets link.", m, {}},
        {"LINK SET-CAPABILITY", kMlwOne, "Advertizes the selected capability.", m, {{"z", kMlwCapabilities}}},
    };
    return entries;
}

} // namespace

u32 Adapter_Marlowen::getHelp(std::string key, std::string &out)
{
    return AnswerHelp(MarlowenCatalogue(), kMlwSides, key, out);
}

std::vector<std::string> MarlowenHelpKeys()
{
    std::vector<std::string> keys;
    for (const HelpEntry &entry : MarlowenCatalogue())
        keys.push_back(entry.key);
    return keys;
}
