// The catalogue the Ravesk73-based families share, built with the family's
// PHY name and TX FFE tables.
#include "ravesk73_help.h"

#include <algorithm>
#include <utility>

namespace {

using namespace help_catalogue;

const HelpValue kRvLdrv("LDRV");
const HelpValue kRvLaneZero(std::vector<int>{0});
const HelpValue kRvPatterns(std::vector<std::string>{"SQUARE8", "HIGHFREQ", "PRBS9", "PRBS31"});
const HelpValue kRvCaptureModes(std::vector<std::string>{"WRAP-AROUND", "LOG-UNTIL-FULL"});
const HelpValue kRvDfxModes(
    std::vector<std::string>{"DISABLED", "HALT-AT-LANE-INIT", "INTERNAL-TX-TO-RX-LOOPBACK", "COMPLIANCE"});
const HelpValue kRvBalanceRange("0 to 100");
const HelpValue kRvCapabilities(std::vector<std::string>{"1G-KX", "10G-KR", "1G-KX-EEE", "10G-KR-EEE"});

constexpr const char *kRvBare = " PHY:x SIDE:y", *kRvLane = " PHY:x SIDE:y a", *kRvLaneAnd = " PHY:x SIDE:y a b",
                      *kRvOne = " PHY:x SIDE:y z";

} // namespace

std::vector<HelpEntry> Ravesk73HelpCatalogue(const char *phy, std::vector<std::string> txffeTables, bool dfxMode)
{
    const HelpValue m(phy);
    const HelpValue tables(std::move(txffeTables));
    std::vector<HelpEntry> entries = {
        {"FW EXECUTION-TRACKER-CAPTURE", kRvOne, "Captures the execution tracker.", m, {{"z", kOnOff}}},
        {"FW EXECUTION-TRACKER-CAPTURE-MODE", kRvOne, "Sets capture mode of the execution tracker.", m,
         {{"z", kRvCaptureModes}}},
        {"FW EXECUTION-TRACKER-CLEAR", kRvBare, "Clears the execution tracker.", m, {}},
        {"FW EXECUTION-TRACKER-ENABLE", kRvOne, "Enables/disables the execution tracker.", m, {{"z", kOnOff}}},
        {"FW EXECUTION-TRACKER-GET-STATUS", kRvBare, "Gets status of the execution tracker.", m, {}},
        {"FW GET-ALEF-DATA", kRvBare, "Gets ALEF Data", m, {}},
        {"TX GET-STATUS", kRvLane, "Gets all TX status.", m, {{"a", kRvLaneZero}}},
        {"TX INVERT-POLARITY", kRvLaneAnd, "Inverts TX polarity", m, {{"a", kRvLaneZero}, {"b", kOnOff}}},
        {"TX SET-PATTERN", kRvLaneAnd, "Sets pattern", m, {{"a", kRvLaneZero}, {"b", kRvPatterns}}},
        {"TX SET-TXFFE-FORCE", " PHY:x SIDE:y L:a CM1:b C0:c C1:d T:e BLC:f BLS:g",
         "Sets FORCED TXFFE coefficients. Sum of coefficients <= 63", m,
         {{"a", kRvLaneZero},
          {"b", kPrePostRange},
          {"c", kMainRange},
          {"d", kPrePostRange},
          {"e", tables},
          {"f", kRvBalanceRange},
          {"g", kOnOff}}},
        {"RX GET-EHM", kRvLane, "Gets EHM.", m, {{"a", kRvLaneZero}}},
        {"RX GET-EYE-SCORE", kRvLane, "Gets Eye score.", kRvLdrv, {{"a", kRvLaneZero}}},
        {"RX GET-STATUS", kRvLane, "Gets all RX status.", m, {{"a", kRvLaneZero}}},
        {"RX GET-TRAINING-COEFF-LOGS", kRvBare, "Gets log of training coefficients.", m, {}},
        {"RX INVERT-POLARITY", kRvLaneAnd, "Inverts RX polarity", m, {{"a", kRvLaneZero}, {"b", kOnOff}}},
        {"SUMMARY GET-STATUS", kRvBare, "Gets SUMMARY of the device", kAnyPhy, {}},
        {"LANE GET-STATUS", kRvBare, "Gets status of each LANE.", kAnyPhy, {}},
        {"MODULE-INFO GET-ALL", kRvBare, "Gets all information about connected MODULE.", kAnyPhy, {}},
        {"LINK FEC-CAPABILITY-ENABLED", kRvOne, "Enables/disables FEC capability", m, {{"z", kOnOff}}},
        {"LINK FEC-REQUEST-ENABLED", kRvOne, "Enables/disables FEC request", m, {{"z", kOnOff}}},
        {"LINK FORCE-LINK-UP", kRvOne, "Enables/disables force link up", m, {{"z", kOnOff}}},
        {"LINK GET-BANDWIDTH", kRvBare, "Gets link bandwidth", m, {}},
        {"LINK GET-STATS", kRvBare, "Gets link statistics and counters values.", m, {}},
        {"LINK GET-STATUS", kRvBare, "Get all status information about LINK.", m, {}},
        {"LINK GET-TTL", kRvBare, "Gets Time to Link (TTL)", m, {}},
        {"LINK RESET-CAPABILITY", kRvOne, "Removes the selected link capability from the advertised list.", m,
         {{"z", kRvCapabilities}}},
        {"LINK RESTART-AUTO-NEG", kRvBare, "Restarts AN or resets link.", m, {}},
        {"LINK SET-CAPABILITY", kRvOne, "Advertizes the selected capability.", m, {{"z", kRvCapabilities}}},
    };
    if (dfxMode) {
        const auto polarity = std::find_if(entries.begin(), entries.end(), [](const HelpEntry &entry) {
            return std::string(entry.key) == "TX INVERT-POLARITY";
        });
        entries.insert(polarity + 1, HelpEntry{"TX SET-DFX-MODE", kRvLaneAnd, "Sets DFX mode", m,
                                               {{"a", kRvLaneZero}, {"b", kRvDfxModes}}});
    }
    return entries;
}
