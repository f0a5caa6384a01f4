// The 40-gigabit family's help catalogue: 89 entries of the structured
// commands' operations (description, usage suffix, PHY and further valid
// inputs), answered by Adapter_Brenmoor::getHelp as one JSON object.
#include <string>
#include <utility>
#include <vector>

#include "adapter_brenmoor.h"
#include "help_catalogue.h"

namespace {

using namespace help_catalogue;

const HelpValue kFamilyPhy("ONDEL_BNQ");
const HelpValue kExternalPhy("OSML");
const HelpValue kSides(std::vector<std::string>{"LINE", "HOST"});
const HelpValue kEightLanes(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7});
const HelpValue kLaneZero(std::vector<int>{0});
const HelpValue kLinkSpeeds(std::vector<std::string>{"1G", "10GS", "10GP", "40GP"});
const HelpValue kFamilyCapabilities(std::vector<std::string>{"40G-KR4", "40G-CR4", "20G-KR2", "10G-KR", "10G-KX4", "1G-KX",
                                                             "10G-KR-EEE", "10G-KX4-EEE", "1G-KX-EEE"});
const HelpValue kExternalCapabilities(std::vector<std::string>{"1000BASE-KX", "10G-KR", "25GBASE-KRCR", "25GBASE-KRCR-S",
                                                               "25GBASE-KR1-CONSORTIUM", "25GBASE-CR1-CONSORTIUM"});

// In catalogue order.
const std::vector<HelpEntry> &Catalogue()
{
    static const std::vector<HelpEntry> entries = {
        {"FW ENABLE-AUTOFEC", " PHY:x SIDE:y z", "Enables/Disables AutoFEC", kExternalPhy, {{"z", kOnOff}}},
        {"FW ENABLE-LESM", " PHY:x SIDE:y z", "Enables/Disables LESM", kExternalPhy, {{"z", kOnOff}}},
        {"FW ENABLE-LESM-STATE", " PHY:x SIDE:y a b", "Enables/Disables a certain LESM state", kExternalPhy, {{"a", HelpValue(std::vector<std::string>{"25G-AN", "25G-AUI-NO-FEC", "25G-AUI-FC-FEC", "25G-AUI-RS-FEC", "10G-SFI", "1G-AN", "25G-AN-NO-NP"})}, {"b", kOnOff}}},
        {"FW GET-LESM-LOGGER", " PHY:x SIDE:y", "Prints out the LESM Logger", kExternalPhy, {}},
        {"FW GET-STATUS", " PHY:x SIDE:y", "Prints out the current status of LESM registers.", kExternalPhy, {}},
        {"FW SET-LESM-TIMEOUT", " PHY:x SIDE:y a b", "Sets the timeout of an LESM State", kExternalPhy, {{"a", HelpValue(std::vector<std::string>{"25G-AN", "25G-AUI-N", "25G-AUI-FC", "25G-AUI-RS", "10G-SFI", "1G-SFI", "25G-AN-NO-NP", "CONSTANT-TIMOUT"})}, {"b", HelpValue(std::vector<std::string>{"0-255 FOR CONSTANT-TIMEOUT", "0-15 FOR ALL OTHERS"})}}},
        {"TX ENABLE-TXFFE-FORCE", " PHY:x SIDE:y a b", "Enables forcing TXFFE coeff values", kFamilyPhy, {{"a", kFourLanes}, {"b", kOnOff}}},
        {"TX GET-STATUS", " PHY:x SIDE:y a", "Gets all TX status.", kAnyPhy, {{"a", kFourLanes}}},
        {"TX GET-VALID-PATTERNS", " PHY:x SIDE:y a", "Gets all valid patterns.", kFamilyPhy, {{"a", kFourLanes}}},
        {"TX INVERT-POLARITY", " PHY:x SIDE:y a b", "Inverts TX polarity", kAnyPhy, {{"a", kFourLanes}, {"b", kOnOff}}},
        {"TX SET-FORCE-MODE", " PHY:x SIDE:y a b", "Forces TX mode", kFamilyPhy, {{"a", kFourLanes}, {"b", HelpValue(std::vector<std::string>{"KX", "KX4"})}}},
        {"TX SET-PATTERN", " PHY:x SIDE:y a b", "Sets pattern", kAnyPhy, {{"a", kFourLanes}, {"b", HelpValue(" Use command SNIVA TX GET-VALID-PATTERNS to get valid patterns.")}}},
        {"TX SET-TXFFE-FORCE", " PHY:x SIDE:y L:a CM1:b C0:c C1:d", "Sets FORCED TXFFE coefficients. Sum of coefficients <= 63", kAnyPhy, {{"a", kFourLanes}, {"b", kPrePostRange}, {"c", kMainRange}, {"d", kPrePostRange}}},
        {"TX SET-TXFFE-INITIAL", " PHY:x SIDE:y L:a CM1:b C0:c C1:d", "Sets INITIAL TXFFE coefficients. Sum of coefficients <= 63", kFamilyPhy, {{"a", kFourLanes}, {"b", kPrePostRange}, {"c", kMainRange}, {"d", kPrePostRange}}},
        {"RX GET-STATUS", " PHY:x SIDE:y a", "Gets all RX status.", kAnyPhy, {{"a", kFourLanes}}},
        {"RX GET-TRAINING-COEFF-LOGS", " PHY:x SIDE:y a", "Gets log of tarining coefficients.", kExternalPhy, {{"a", kLaneZero}}},
        {"RX GET-VOM", " PHY:x SIDE:y a", "Gets VOM (Vertical Operating Margin).", kAnyPhy, {{"a", kFourLanes}}},
        {"RX INVERT-POLARITY", " PHY:x SIDE:y a b", "Inverts RX polarity", kAnyPhy, {{"a", kFourLanes}, {"b", kOnOff}}},
        {"RX SET-FORCE-KX", " PHY:x SIDE:y a b", "Forces TX mode to KX", kFamilyPhy, {{"a", kFourLanes}, {"b", kOnOff}}},
        {"RX SET-FORCE-KX4", " PHY:x SIDE:y a b", "Forces TX mode to KX4", kFamilyPhy, {{"a", kFourLanes}, {"b", kOnOff}}},
        {"RX SET-LOOPBACK", " PHY:x SIDE:y a b", "Sets loopback", kExternalPhy, {{"a", kFourLanes}, {"b", HelpValue(std::vector<std::string>{"NO-LOOPBACK", "SHALLOW-PCS", "DEEP-PCS", "DEEP-PMA"})}}},
        {"SUMMARY GET-STATUS", " PHY:x SIDE:y", "Gets SUMMARY of the device", kAnyPhy, {}},
        {"LANE GET-STATUS", " PHY:x SIDE:y", "Gets status of each LANE.", kAnyPhy, {}},
        {"MODULE-INFO GET-ALL", " PHY:x SIDE:y", "Gets all information about connected MODULE.", kAnyPhy, {}},
        {"SYSTEM GET-INTERRUPTS", " PHY:x SIDE:y", "Gets details of all system interrupts", kExternalPhy, {}},
        {"LINK AUTO-NEG-ENABLED", " PHY:x SIDE:y z", "Enables/disables Auto Negotiation (AN)", kAnyPhy, {{"z", kOnOff}}},
        {"LINK CLAUSE-37-ENABLED", " PHY:x SIDE:y z", "Enables/disables Clause 37 AN", kFamilyPhy, {{"z", kOnOff}}},
        {"LINK CLEAR-FEC-COUNTERS", " PHY:x SIDE:y z", "Clears FEC counters", kExternalPhy, {{"z", kLaneZero}}},
        {"LINK ENABLE-TXRX", " PHY:x SIDE:y z", "Enables transmitting and receiving packets", kExternalPhy, {{"z", kOnOff}}},
        {"LINK FEC-CAPABILITY-ENABLED", " PHY:x SIDE:y z", "Enables/disables FEC capability", kFamilyPhy, {{"z", kOnOff}}},
        {"LINK FEC-REQUEST-ENABLED", " PHY:x SIDE:y z", "Enables/disables FEC request", kFamilyPhy, {{"z", kOnOff}}},
        {"LINK FORCE-LINK-UP", " PHY:x SIDE:y z", "Enables/disables force link up", kFamilyPhy, {{"z", kOnOff}}},
        {"LINK GET-BANDWIDTH", " PHY:x SIDE:y", "Gets link bandwidth", kAnyPhy, {}},
        {"LINK GET-STATS", " PHY:x SIDE:y", "Gets link statistics and counters values.", kAnyPhy, {}},
        {"LINK GET-STATUS", " PHY:x SIDE:y", "Get all status information about LINK.", kAnyPhy, {}},
        {"LINK GET-TTL", " PHY:x SIDE:y", "Gets Time to Link (TTL)", kAnyPhy, {}},
        {"LINK GET-VALID-LINK-MODES", " PHY:x SIDE:y", "Gets all valid link modes", kFamilyPhy, {}},
        {"LINK PCS-ENABLED", " PHY:x SIDE:y z", "Enables/disables PCS", kFamilyPhy, {{"z", kOnOff}}},
        {"LINK RESET-CAPABILITY", " PHY:x SIDE:y z", "Removes the selected link capability from the advertised list.", kFamilyPhy, {{"z", kFamilyCapabilities}, {"x", kExternalPhy}, {"z", kExternalCapabilities}}},
        {"LINK RESET-HW", " PHY:x SIDE:y", "Resets Hardware.", kExternalPhy, {}},
        {"LINK RESET-PCS", " PHY:x SIDE:y", "Resets PCS.", kExternalPhy, {}},
        {"LINK RESET-SW", " PHY:x SIDE:y", "Resets Software", kExternalPhy, {}},
        {"LINK RESTART-AUTO-NEG", " PHY:x SIDE:y", "Restarts AN or resets link.", kAnyPhy, {}},
        {"LINK SET-CAPABILITY", " PHY:x SIDE:y z", "Advertizes the selected capability.", kFamilyPhy, {{"z", kFamilyCapabilities}, {"x", kExternalPhy}, {"z", kExternalCapabilities}}},
        {"LINK SET-CURRENT-SPEED", " PHY:x SIDE:y z", "Sets current speed.", kFamilyPhy, {{"z", kLinkSpeeds}}},
        {"LINK SET-FEC-REQUESTED", " PHY:x SIDE:y z", "Sets the requested FEC mode.", kExternalPhy, {{"z", HelpValue(std::vector<std::string>{"10G-BASE-R-FEC-ABILITY", "10G-BASE-R-FEC-REQUESTED", "25G-BASE-R-FEC-REQUESTED", "25G-RS-FEC-REQUESTED", "25G-CONSORTIUM-RS-FEC-ABILITY", "25G-CONSORTIUM-RS-FEC-REQUESTED", "25G-CONSORTIUM-BASE-R-FEC-ABILITY", "25G-CONSORTIUM-BASE-R-FEC-REQUESTED"})}}},
        {"LINK SET-LINK-MODE", " PHY:x SIDE:y z", "Sets ZKT link mode.", kFamilyPhy, {{"z", HelpValue(std::vector<std::string>{"SFI-1G", "SFI-10G", "XLPPI", "10GBASE-KX4", "1GBASE-KX", "10GBASE-KR", "1000BASE-BX", "40GBASE-CR4"})}}},
        {"LINK SET-PCS-CONFIG", " PHY:x SIDE:y a b c d e", "Sets PCS configuration", kExternalPhy, {{"a", HelpValue(std::vector<std::string>{"1G", "10G", "25G"})}, {"b", HelpValue("NA")}, {"c", HelpValue("NA")}, {"d", HelpValue(std::vector<std::string>{"OFF", "BASE-R", "RS"})}, {"e", HelpValue(std::vector<std::string>{"1000BASE-X", "SGMII-PHY", "SGMII-SYSTEM", "10G-SFI", "25G-AUI", "25G-KRCR", "25G-KR1", "25G-CR1"})}}},
        {"LINK SET-PMD", " PHY:x SIDE:y z", "Sets PMD.", kFamilyPhy, {{"z", HelpValue(std::vector<std::string>{"KX", "BX", "SGMII", "CX4", "KX4", "XAUI", "SFI", "KR", "CR1", "DA", "CR4", "KR4", "XLPPI", "XLAUI"})}, {"x", kExternalPhy}, {"y", kSides}, {"z", HelpValue(std::vector<std::string>{"10G", "25G", "P10KR-P10LR", "P40KN-P25CR", "P40KN-P25LR"})}}},
        {"LINK SET-SPEED", " PHY:x SIDE:y z", "Sets speed.", kFamilyPhy, {{"z", kLinkSpeeds}}},
        {"PCIE-LINK CLEAR-FRAMING-ERRORS", " PHY:x SIDE:y", "Clears PCIe framing errors.", kFamilyPhy, {}},
        {"PCIE-LINK CLEAR-LTSSM-ERRORS", " PHY:x SIDE:y", "Clears PCIe LTSSM errors.", kFamilyPhy, {}},
        {"PCIE-LINK GET-ALL-EXIT-ARCS", " PHY:x SIDE:y z", "Gets list of all LTSSM exit arcs.", kFamilyPhy, {{"z", HelpValue("Use SNIVA PCIE-LINK GET-ALL-SUB-STATES <main-state>.")}}},
        {"PCIE-LINK GET-ALL-MAIN-STATES", " PHY:x SIDE:y", "Gets list of all LTSSM main states.", kFamilyPhy, {}},
        {"PCIE-LINK GET-ALL-SUB-STATES", " PHY:x SIDE:y z", "Gets list of all LTSSM sub states.", kFamilyPhy, {{"z", HelpValue("Use SNIVA PCIE-LINK GET-ALL-MAIN-STATES.")}}},
        {"PCIE-LINK GET-FRAMING-ERRORS", " PHY:x SIDE:y", "Gets PCIe framing errors.", kFamilyPhy, {}},
        {"PCIE-LINK GET-LTSSM-ERRORS", " PHY:x SIDE:y", "Gets PCIe LTSSM errors.", kFamilyPhy, {}},
        {"PCIE-LINK GET-STATUS", " PHY:x SIDE:y", "Gets status of the PCIe link.", kFamilyPhy, {}},
        {"PCIE-LINK LINK-DISABLE", " PHY:x SIDE:y z", "Disables/Enables PCIe link using the root complex.", kFamilyPhy, {{"z", kOnOff}}},
        {"PCIE-LINK PERFORM-EQ", " PHY:x SIDE:y", "Performs PCIe equalization using the root complex.", kFamilyPhy, {}},
        {"PCIE-LINK PM-ENABLE", " PHY:x SIDE:y z", "Enables/disbles PCIe PM.", kFamilyPhy, {{"z", kOnOff}}},
        {"PCIE-LINK RESET-ADVERTIZED-CAPABILITY", " PHY:x SIDE:y z", "Removes the selected PCIe capability from the advertised list.", kFamilyPhy, {{"z", kPcieSpeeds}}},
        {"PCIE-LINK RETRAIN", " PHY:x SIDE:y", "Retrains PCIe link.", kFamilyPhy, {}},
        {"PCIE-LINK SECONDARY-BUS-RESET", " PHY:x SIDE:y", "Performs secondary bus reset using root complex.", kFamilyPhy, {}},
        {"PCIE-LINK SET-ADVERTIZED-CAPABILITY", " PHY:x SIDE:y z", "Advertizes the selected PCIe capability.", kFamilyPhy, {{"z", kPcieSpeeds}}},
        {"PCIE-LINK SET-ASPM-STATE", " PHY:x SIDE:y z", "Sets ASPM state.", kFamilyPhy, {{"z", HelpValue(std::vector<std::string>{"L0S-AND-L1", "L1", "L0S", "DISABLED"})}}},
        {"PCIE-LINK SET-CURRENT-SPEED", " PHY:x SIDE:y z", "Sets current PCIe speed.", kFamilyPhy, {{"z", kPcieSpeeds}}},
        {"PCIE-LINK SET-LINK-WIDTH", " PHY:x SIDE:y z", "Sets PCIe link width.", kFamilyPhy, {{"z", HelpValue(std::vector<int>{1, 4, 8})}}},
        {"PCIE-SUMMARY CLEAR-ELASTIC-BUFFER", " PHY:x SIDE:y", "Clears Elastic Buffer.", kFamilyPhy, {}},
        {"PCIE-SUMMARY GET-STATUS", " PHY:x SIDE:y", "Gets a summary of PCIe.", kFamilyPhy, {}},
        {"PCIE-RX GET-STATUS", " PHY:x SIDE:y z", "Gets PCIe Receiver status on selected lane.", kFamilyPhy, {{"z", kEightLanes}}},
        {"PCIE-RX GET-VOM", " PHY:x SIDE:y z", "Gets PCIe VOM on selected lane.", kFamilyPhy, {{"z", kEightLanes}}},
        {"PCIE-TX ENABLE-TXFFE-FORCE", " PHY:x SIDE:y a b", "Enables/disables forcing of PCIe TXFFE values on selected lane.", kFamilyPhy, {{"a", kEightLanes}, {"b", kOnOff}}},
        {"PCIE-TX GET-STATUS", " PHY:x SIDE:y z", "Gets PCIe transmitter status of selected lane.", kFamilyPhy, {{"z", kEightLanes}}},
        {"PCIE-TX SET-TXFFE-FORCE", " PHY:x SIDE:y a CM1:b C0:c C1:d", "Sets forced PCIe TXFFE coefficients on selected lane.", kFamilyPhy, {{"a", kEightLanes}, {"b", kPrePostRange}, {"c", kMainRange}, {"d", kPrePostRange}}},
        {"PCIE-DEVICE CONFIGURE-COUNTERS", " PHY:x SIDE:y I:a E:b T:c LBC:d THRES:e W:f", "Configures PCIe device counters.", kFamilyPhy, {{"a", kFourLanes}, {"b", kOnOff}, {"c", HelpValue(std::vector<std::string>{"CYCLES", "BAD-COMPLETIONS", "BAD-REQUEST-TLPS", "COMPLETION-TIMEOUT", "POISONED-TLP", "ECRC-CHECK", "RETRY-BUFFER-TIMEOUT", "RETRY-BUFFER-REPLAY-ROLL-OVER", "RECEIVE-ERROR"})}, {"d", kOnOff}, {"e", HelpValue("Threshold range: 0-255")}, {"f", HelpValue(std::vector<int>{32, 64})}}},
        {"PCIE-DEVICE GET-STATUS", " PHY:x SIDE:y z", "Gets status information of all PCIe device counters.", kFamilyPhy, {}},
        {"PCIE-DEVICE RESET-COUNTERS", " PHY:x SIDE:y z", "Resets count of all PCIe statistics counters.", kFamilyPhy, {}},
        {"PCIE-DEVICE START-COUNTERS", " PHY:x SIDE:y z", "Starts counting of PCIe statistics counters.", kFamilyPhy, {}},
        {"PCIE-DEVICE STOP-COUNTERS", " PHY:x SIDE:y z", "Stops counting of PCIe statistics counters.", kFamilyPhy, {}},
        {"LTSSM-LOGGER CLEAR-LOG", " PHY:x SIDE:y z", "Clears the LTSSM log.", kFamilyPhy, {}},
        {"LTSSM-LOGGER GET-LOG-RECORD", " PHY:x SIDE:y z", "Gets the LTSSM log record.", kFamilyPhy, {}},
        {"LTSSM-LOGGER GET-STATUS", " PHY:x SIDE:y z", "Gets status of the LTSSM logger.", kFamilyPhy, {}},
        {"LTSSM-LOGGER SET-DISABLED", " PHY:x SIDE:y z", "Disables the LTSSM logger.", kFamilyPhy, {}},
        {"LTSSM-LOGGER SET-ENABLED", " PHY:x SIDE:y z", "Enables the LTSSM logger.", kFamilyPhy, {}},
        {"LTSSM-LOGGER SET-INTERNAL-START-TRIGGER", " PHY:x SIDE:y a b c", "Enables the internal start trigger for LTSSM logger.", kFamilyPhy, {{"a", kMainStateHint}, {"b", kSubStateHint}, {"c", kExitArcHint}}},
        {"LTSSM-LOGGER SET-INTERNAL-STOP-TRIGGER", " PHY:x SIDE:y a b c", "Enables the internal stop trigger for LTSSM logger.", kFamilyPhy, {{"a", kMainStateHint}, {"b", kSubStateHint}, {"c", kExitArcHint}}},
        {"LTSSM-LOGGER START-EXTERNAL-TRIGGER", " PHY:x SIDE:y z", "Enables the external start trigger for LTSSM logger.", kFamilyPhy, {}},
        {"LTSSM-LOGGER STOP-EXTERNAL-TRIGGER", " PHY:x SIDE:y z", "Enables the external stop trigger for LTSSM logger.", kFamilyPhy, {}},
    };
    return entries;
}

} // namespace

u32 Adapter_Brenmoor::getHelp(std::string key, std::string &out)
{
    return help_catalogue::AnswerHelp(Catalogue(), kSides, key, out);
}

std::vector<std::string> BrenmoorHelpKeys()
{
    return help_catalogue::HelpKeys(Catalogue());
}
