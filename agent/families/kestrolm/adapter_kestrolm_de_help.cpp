// The KestrolmDE family's help tree: 22 entries of the structured commands'
// operations, answered by Adapter_KestrolmDE::getHelp through the shared
// entry builder. Both variants name the Ravesk PHY.
#include <string>
#include <vector>

#include "adapter_kestrolm_de.h"
#include "help_catalogue.h"

namespace {

using namespace help_catalogue;

const HelpValue kRavesk("RAVESK");
const HelpValue kLdrv("LDRV");
const HelpValue kSides(std::vector<std::string>{"LINE", "HOST"});
// Lane 0 is the one value offered wherever an entry has a lane placeholder.
const HelpValue kLaneZero(std::vector<int>{0});
// TxSetPattern compares pattern names exactly, so these must keep the spelling of its table; each
// of the four has a row there.
const HelpValue kPatterns(std::vector<std::string>{"SQUARE8", "HIGHFREQ", "PRBS9", "PRBS31"});
const HelpValue kTxffeTables(std::vector<std::string>{"KR-PRESET", "KR-INIT",
                                                      "IXFI (valid only on IXFI supported systems)"});
const HelpValue kCapabilities(std::vector<std::string>{"1G-KX", "10G-KR", "1G-KX-EEE", "10G-KR-EEE"});

// Usage texts shared by the entries. The single letters are placeholders that an entry's last
// field pairs with their values: with kLaneAnd, RX INVERT-POLARITY gives lane 0 for a and on/off
// for b. An entry that uses kBare has no pairs, and one that uses kOne pairs z alone.
constexpr const char *kBare = " PHY:x SIDE:y", *kLane = " PHY:x SIDE:y a", *kLaneAnd = " PHY:x SIDE:y a b",
                      *kOne = " PHY:x SIDE:y z";

// In key order.
const std::vector<HelpEntry> &KestrolmCatalogue()
{
    const HelpValue &r = kRavesk;
    // Built on the first call and then shared by getHelp and KestrolmHelpKeys, so both see the
    // same entries in the same order. Waiting for the first call also keeps the list from being
    // built during start-up ahead of the constants it draws on.
    static const std::vector<HelpEntry> entries = {
        {"LANE GET-STATUS", kBare, "Gets status of each LANE.", kAnyPhy, {}},
        {"LINK FEC-CAPABILITY-ENABLED", kOne, "Enables/disables FEC capability", r, {{"z", kOnOff}}},
        {"LINK FEC-REQUEST-ENABLED", kOne, "Enables/disables FEC request", r, {{"z", kOnOff}}},
        {"LINK FORCE-LINK-UP", kOne, "Enables/disables force link up", r, {{"z", kOnOff}}},
        {"LINK GET-BANDWIDTH", kBare, "Gets link bandwidth", r, {}},
        {"LINK GET-STATS", kBare, "Gets link statistics and counters values.", r, {}},
        {"LINK GET-STATUS", kBare, "Get all status information about LINK.", r, {}},
        {"LINK GET-TTL", kBare, "Gets Time to Link (TTL)", r, {}},
        {"LINK RESET-CAPABILITY", kOne, "Removes the selected link capability from the advertised list.", r, {{"z", kCapabilities}}},
        {"LINK RESTART-AUTO-NEG", kBare, "Restarts AN or resets link.", r, {}},
        {"LINK SET-CAPABILITY", kOne, "Advertizes the selected capability.", r, {{"z", kCapabilities}}},
        {"MODULE-INFO GET-ALL", kBare, "Gets all information about connected MODULE.", kAnyPhy, {}},
        {"RX GET-EHM", kLane, "Gets EHM.", r, {{"a", kLaneZero}}},
        {"RX GET-EYE-SCORE", kLane, "Gets Eye score.", kLdrv, {{"a", kLaneZero}}},
        {"RX GET-STATUS", kLane, "Gets all RX status.", r, {{"a", kLaneZero}}},
        {"RX GET-TRAINING-COEFF-LOGS", kBare, "Gets log of training coefficients.", r, {}},
        {"RX INVERT-POLARITY", kLaneAnd, "Inverts RX polarity", r, {{"a", kLaneZero}, {"b", kOnOff}}},
        {"SUMMARY GET-STATUS", kBare, "Gets SUMMARY of the device", kAnyPhy, {}},
        {"TX GET-STATUS", kLane, "Gets all TX status.", r, {{"a", kLaneZero}}},
        {"TX INVERT-POLARITY", kLaneAnd, "Inverts TX polarity", r, {{"a", kLaneZero}, {"b", kOnOff}}},
        {"TX SET-PATTERN", kLaneAnd, "Sets pattern", r, {{"a", kLaneZero}, {"b", kPatterns}}},
        {"TX SET-TXFFE-FORCE", " PHY:x SIDE:y L:a CM1:b C0:c C1:d T:e",
         "Sets FORCED TXFFE coefficients. Sum of coefficients <= 63", r,
         {{"a", kLaneZero}, {"b", kPrePostRange}, {"c", kMainRange}, {"d", kPrePostRange}, {"e", kTxffeTables}}},
    };
    // The list is static, so the reference stays valid after the return.
    return entries;
}

} // namespace

// The sides go in as a separate argument because no entry carries its own; the PHY choice, by
// contrast, is part of each entry.
u32 Adapter_KestrolmDE::getHelp(std::string key, std::string &out)
{
    return AnswerHelp(KestrolmCatalogue(), kSides, key, out);
}

// The catalogue's help keys, in its order.
std::vector<std::string> KestrolmHelpKeys()
{
    std::vector<std::string> keys;
    // Reading the keys from the catalogue itself means a new entry shows up here without a second
    // list to keep in step.
    for (const HelpEntry &entry : KestrolmCatalogue())
        keys.push_back(entry.key);
    // The caller gets its own vector and may change it without touching the catalogue.
    return keys;
}
