// The second PCIe-LTSSM family's help catalogue: 49 entries of the
// structured commands' operations for system type 14, answered by
// Adapter_Tirhaven::getHelp through the shared entry builder.
#include <string>
#include <vector>

#include "adapter_tirhaven.h"
#include "help_catalogue.h"

namespace {

using namespace help_catalogue;

const HelpValue kTirhavenPhy(Adapter_Tirhaven::kFamilyPhyTag);
const HelpValue kTirhavenSides(std::vector<std::string>{"LINE"});
const HelpValue kCopperCapabilities(std::vector<std::string>{"10GBASET", "1GBASET", "100BASETX", "2.5GBASET", "5GBASET",
                                                             "10GBASET-EEE", "1GBASET-EEE"});
const HelpValue kAspmStates(std::vector<std::string>{"L0S-AND-L1", "L1", "L0S", "DISABLED"});
const HelpValue kTirhavenWidths(std::vector<int>{1, 4});
const HelpValue kCounterTypes(std::vector<std::string>{"CYCLES", "BAD-COMPLETIONS", "BAD-REQUEST-TLPS",
                                                       "COMPLETION-TIMEOUT", "POISONED-TLP", "ECRC-CHECK",
                                                       "RETRY-BUFFER-TIMEOUT", "RETRY-BUFFER-REPLAY-ROLL-OVER",
                                                       "RECEIVE-ERROR"});
const HelpValue kCounterWindows(std::vector<int>{32, 64});
const HelpValue kThresholdRange("Threshold range: 0-255");
const HelpValue kExitArcsHint("Use SNIVA PCIE-LINK GET-ALL-SUB-STATES <main-state>.");
const HelpValue kSubStatesHint("Use SNIVA PCIE-LINK GET-ALL-MAIN-STATES.");

constexpr const char *kBare = " PHY:x SIDE:y", *kOne = " PHY:x SIDE:y z";

// In catalogue order.
const std::vector<HelpEntry> &TirhavenCatalogue()
{
    const HelpValue &p = kTirhavenPhy;
    static const std::vector<HelpEntry> entries = {
        {"RX GET-STATUS", " PHY:x SIDE:y a", "Gets all RX status.", p, {{"a", kFourLanes}}},
        {"SUMMARY GET-STATUS", kBare, "Gets SUMMARY of the device", kAnyPhy, {}},
        {"MODULE-INFO GET-ALL", kBare, "Gets all information about connected MODULE.", kAnyPhy, {}},
        {"LINK GET-BANDWIDTH", kBare, "Gets link bandwidth", p, {}},
        {"LINK GET-STATS", kBare, "Gets link statistics and counters values.", p, {}},
        {"LINK GET-STATUS", kBare, "Get all status information about LINK.", p, {}},
        {"LINK GET-TTL", kBare, "Gets Time to Link (TTL)", p, {}},
        {"LINK RESET-CAPABILITY", kOne, "Removes the selected link capability from the advertised list.", p, {{"z", kCopperCapabilities}}},
        {"LINK RESTART-AUTO-NEG", kBare, "Restarts AN or resets link.", p, {}},
        {"LINK SET-CAPABILITY", kOne, "Advertizes the selected capability.", p, {{"z", kCopperCapabilities}}},
        {"PCIE-LINK CLEAR-FRAMING-ERRORS", kBare, "Clears PCIe framing errors.", p, {}},
        {"PCIE-LINK CLEAR-LTSSM-ERRORS", kBare, "Clears PCIe LTSSM errors.", p, {}},
        {"PCIE-LINK GET-ALL-EXIT-ARCS", kOne, "Gets list of all LTSSM exit arcs.", p, {{"z", kExitArcsHint}}},
        {"PCIE-LINK GET-ALL-MAIN-STATES", kBare, "Gets list of all LTSSM main states.", p, {}},
        {"PCIE-LINK GET-ALL-SUB-STATES", kOne, "Gets list of all LTSSM sub states.", p, {{"z", kSubStatesHint}}},
        {"PCIE-LINK GET-FRAMING-ERRORS", kBare, "Gets PCIe framing errors.", p, {}},
        {"PCIE-LINK GET-LTSSM-ERRORS", kBare, "Gets PCIe LTSSM errors.", p, {}},
        {"PCIE-LINK GET-STATUS", kBare, "Gets status of the PCIe link.", p, {}},
        {"PCIE-LINK LINK-DISABLE", kOne, "Disables/Enables PCIe link using the root complex.", p, {{"z", kOnOff}}},
        {"PCIE-LINK PERFORM-EQ", kBare, "Performs PCIe equalization using the root complex.", p, {}},
        {"PCIE-LINK PM-ENABLE", kOne, "Enables/disbles PCIe PM.", p, {{"z", kOnOff}}},
        {"PCIE-LINK RESET-ADVERTIZED-CAPABILITY", kOne, "Removes the selected PCIe capability from the advertised list.", p, {{"z", kPcieSpeeds}}},
        {"PCIE-LINK RETRAIN", kBare, "Retrains PCIe link.", p, {}},
        {"PCIE-LINK SECONDARY-BUS-RESET", kBare, "Performs secondary bus reset using root complex.", p, {}},
        {"PCIE-LINK SET-ADVERTIZED-CAPABILITY", kOne, "Advertizes the selected PCIe capability.", p, {{"z", kPcieSpeeds}}},
        {"PCIE-LINK SET-ASPM-STATE", kOne, "Sets ASPM state.", p, {{"z", kAspmStates}}},
        {"PCIE-LINK SET-CURRENT-SPEED", kOne, "Sets current PCIe speed.", p, {{"z", kPcieSpeeds}}},
        {"PCIE-LINK SET-LINK-WIDTH", kOne, "Sets PCIe link width.", p, {{"z", kTirhavenWidths}}},
        {"PCIE-SUMMARY CLEAR-ELASTIC-BUFFER", kBare, "Clears Elastic Buffer.", p, {}},
        {"PCIE-SUMMARY GET-STATUS", kBare, "Gets a summary of PCIe.", p, {}},
        {"PCIE-RX GET-STATUS", kOne, "Gets PCIe Receiver status on selected lane.", p, {{"z", kFourLanes}}},
        {"PCIE-RX GET-VOM", kOne, "Gets PCIe VOM on selected lane.", p, {{"z", kFourLanes}}},
        {"PCIE-TX ENABLE-TXFFE-FORCE", " PHY:x SIDE:y a b", "Enables/disables forcing of PCIe TXFFE values on selected lane.", p, {{"a", kFourLanes}, {"b", kOnOff}}},
        {"PCIE-TX GET-STATUS", kOne, "Gets PCIe transmitter status of selected lane.", p, {{"z", kFourLanes}}},
        {"PCIE-TX SET-TXFFE-FORCE", " PHY:x SIDE:y a CM1:b C0:c C1:d", "Sets forced PCIe TXFFE coefficients on selected lane.", p, {{"a", kFourLanes}, {"b", kPrePostRange}, {"c", kMainRange}, {"d", kPrePostRange}}},
        {"PCIE-DEVICE CONFIGURE-COUNTERS", " PHY:x SIDE:y I:a E:b T:c LBC:d THRES:e W:f", "Configures PCIe device counters.", p, {{"a", kFourLanes}, {"b", kOnOff}, {"c", kCounterTypes}, {"d", kOnOff}, {"e", kThresholdRange}, {"f", kCounterWindows}}},
        {"PCIE-DEVICE GET-STATUS", kOne, "Gets status information of all PCIe device counters.", p, {}},
        {"PCIE-DEVICE RESET-COUNTERS", kOne, "Resets count of all PCIe statistics counters.", p, {}},
        {"PCIE-DEVICE START-COUNTERS", kOne, "Starts counting of PCIe statistics counters.", p, {}},
        {"PCIE-DEVICE STOP-COUNTERS", kOne, "Stops counting of PCIe statistics counters.", p, {}},
        {"LTSSM-LOGGER CLEAR-LOG", kOne, "Clears the LTSSM log.", p, {}},
        {"LTSSM-LOGGER GET-LOG-RECORD", kOne, "Gets the LTSSM log record.", p, {}},
        {"LTSSM-LOGGER GET-STATUS", kOne, "Gets status of the LTSSM logger.", p, {}},
        {"LTSSM-LOGGER SET-DISABLED", kOne, "Disables the LTSSM logger.", p, {}},
        {"LTSSM-LOGGER SET-ENABLED", kOne, "Enables the LTSSM logger.", p, {}},
        {"LTSSM-LOGGER SET-INTERNAL-START-TRIGGER", " PHY:x SIDE:y a b c", "Enables the internal start trigger for LTSSM logger.", p, {{"a", kMainStateHint}, {"b", kSubStateHint}, {"c", kExitArcHint}}},
        {"LTSSM-LOGGER SET-INTERNAL-STOP-TRIGGER", " PHY:x SIDE:y a b c", "Enables the internal stop trigger for LTSSM logger.", p, {{"a", kMainStateHint}, {"b", kSubStateHint}, {"c", kExitArcHint}}},
        {"LTSSM-LOGGER START-EXTERNAL-TRIGGER", kOne, "Enables the external start trigger for LTSSM logger.", p, {}},
        {"LTSSM-LOGGER STOP-EXTERNAL-TRIGGER", kOne, "Enables the external stop trigger for LTSSM logger.", p, {}},
    };
    return entries;
}

} // namespace

u32 Adapter_Tirhaven::getHelp(std::string key, std::string &out)
{
    return help_catalogue::AnswerHelp(TirhavenCatalogue(), kTirhavenSides, key, out);
}

std::vector<std::string> TirhavenHelpKeys()
{
    return help_catalogue::HelpKeys(TirhavenCatalogue());
}
