// The copper family's help catalogue: 45 entries of the structured
// commands' operations, answered by Adapter_Quenwick::getHelp through the
// shared entry builder. A key without an entry answers 1 and leaves the
// output text as it was.
#include <string>
#include <vector>

#include "adapter_quenwick.h"
#include "help_catalogue.h"

namespace {

using namespace help_catalogue;
using Texts = std::vector<std::string>;
using Ints = std::vector<int>;

// The tags come from the adapter's own constants, so the PHY names the help offers stay the same
// as the names under which the constructor creates its PHY objects. Plain-text and
// one-element-list forms are separate values because entries choose between them; swapping one for
// the other changes the kind of value that entry is built from.
const HelpValue kCopperTag(Adapter_Quenwick::kExternalTag);
const HelpValue kInternalTagText(Adapter_Quenwick::kInternalTag);
// Taken by LINK GET-ADVANCED-STATUS alone; the other entries offering only the copper PHY use the
// plain text, through Y below.
const HelpValue kCopperTagList(Texts{Adapter_Quenwick::kExternalTag});
// TX GET-STATUS, RX GET-VOM and LINK ENABLE-LINK-MANAGEMENT take this list form, while the PCIE
// entries with a PHY input and the internal PHY's TX SET and PCS entries take the plain text,
// through N below.
const HelpValue kInternalTagList(Texts{Adapter_Quenwick::kInternalTag});
const HelpValue kBothTags(Texts{Adapter_Quenwick::kExternalTag, Adapter_Quenwick::kInternalTag});
// The side On fills in when an entry names none. The three entries that want the plain text
// instead pass kLineText as On's third argument.
const HelpValue kLineList(Texts{"LINE"});
const HelpValue kLineText("LINE");
const HelpValue kAccessPath("JTAG or HOST");
const HelpValue kLaneZero(Ints{0});
// A fixed range that does not follow the slot: the per-lane PCIe commands are declared to take
// lanes below the root port's current width, so on a link running four lanes wide only 0 to 3 of
// these apply.
const HelpValue kEightLanes(Ints{0, 1, 2, 3, 4, 5, 6, 7});
const HelpValue kCopperSpeeds(Texts{"100M", "1G", "2.5G", "5G", "10G"});
const HelpValue kFastRetrainSpeeds(Texts{"2.5G", "5G", "10G"});
const HelpValue kEeeSpeeds(Texts{"10G", "5G", "2P5G", "1G", "100M"});
const HelpValue kEeeModes(Texts{"NO-EEE", "IEEE-EEE"});
const HelpValue kUnsignedValue(Texts{"Unsigned integer value"});
const HelpValue kMasterSlave(Texts{"MASTER", "SLAVE"});
const HelpValue kMdix(Texts{"AUTO", "SWAP", "NOSWAP"});
const HelpValue kReachModes(Texts{"ENABLE", "DISABLE"});
const HelpValue kReachKinds(Texts{"DYNAMIC", "FORCED"});
const HelpValue kLoopbackCodes(Texts{"0 - Disable", "1 - 100M", "2 - 1G", "3 - 2p5G", "4 - 5G", "5 - 10G"});
// The first text is the pattern and the other three explain its parts. In 5G4DT3 the speed is 5G,
// the test mode 4 and the tone frequency 3; in G3 the speed is G, the test mode 3, and the DT part
// is absent.
const HelpValue kTestModes(Texts{"<speed>G<TestMode>DT<ToneFrequency> e.g. XG2 , 2P5G5, G3, 5G4DT3",
                                 "Speed : G, 2P5G, 5G, XG", "TestMode : 1 to 7", "ToneFrequency : 1 to 5"});
// The same fifteen names, in the same order, as the table SetPhyConfig checks in
// adapter_quenwick_link.cpp. Nothing ties the two together at build time: a mode added only here
// would be offered by the help and then refused by the command.
const HelpValue kLinkModes(Texts{"1GBASE-KX", "10GBASE-KR", "XFI", "SFI", "100BASE-TX", "1GBASE-T", "10GBASE-T",
                                 "10GBASE-SR", "10GBASE-LR", "10GBASE-SFP", "1GBASE-SX", "1GBASE-LX",
                                 "1GBASE-T-OPTICAL", "2.5GBASE-T", "5GBASE-T"});
// SetPhyConfig refuses every other FEC text, and takes this one when the FEC word is left out.
const HelpValue kQuenwickNoFec(Texts{"NO"});
const HelpValue kSerdesSpeeds(Texts{"1G-SFI", "1G-KX", "10G-SFI", "10G-KR"});
const HelpValue kSerdesPatterns(Texts{"PRBS9", "PRBS31", "SQUARE8"});
const HelpValue kAspmStates(Texts{"L1", "DISABLED"});
const HelpValue kPcieWidths(Ints{1, 4, 8});

// The letters after the colons are placeholders, explained by the inputs of the same name. On
// supplies x and y, so an entry with this tail needs no inputs of its own.
constexpr const char *kBare = " PHY:x SIDE:y";
// LINK GET-TTL is the one entry that uses the mixed-case spelling instead.
const HelpSpelling *const U = &kUpperCaseKeys;

// PHY and side first, then the entry's own inputs.
HelpInputs On(const HelpValue &phy, HelpInputs rest = {}, const HelpValue &side = kLineList)
{
    // On(Y, {{"z", kCopperSpeeds}}) therefore gives x the copper tag, y the list holding LINE, and
    // z the five speeds, in that order.
    HelpInputs inputs{{"x", phy}, {"y", side}};
    // Appended without a check for repeated names, so an entry's own inputs must not use x or y
    // again.
    inputs.insert(inputs.end(), rest.begin(), rest.end());
    return inputs;
}

// In catalogue order.
const std::vector<SpelledHelpEntry> &QuenwickCatalogue()
{
    // Short names for the table below only. They refer to the constants above and copy nothing.
    const HelpValue &Y = kCopperTag, &N = kInternalTagText;
    // Built once, on the first call, and shared by getHelp and QuenwickHelpKeys afterwards.
    // Placeholder letters have a meaning only within their entry: a is a lane in RX GET-STATUS, a
    // temperature in SYSTEM SET-LOW-TEMP-WARNING and a speed in LINK SET-EEE. When an entry is
    // copied, the letters in its argument text and in its inputs have to be changed together.
    static const std::vector<SpelledHelpEntry> entries = {
        {"LINK RESTART-AUTO-NEG", U, kBare, "Restarts AN or resets link.", On(kBothTags)},
        {"LINK SET-CAPABILITY", U, " PHY:x SIDE:y SPD:z", "Advertises the selected ethernet capability.",
         On(Y, {{"z", kCopperSpeeds}})},
        {"RX GET-STATUS", U, " PHY:x SIDE:y L:a", "Gets all RX status.", On(kBothTags, {{"a", kFourLanes}})},
        {"RX GET-SNR", U, " PHY:x SIDE:y L:a", "Gets all RX SNR margin and SNR min margin status.",
         On(Y, {{"a", kFourLanes}})},
        {"TX SET-IEEE-TEST-MODE", U, " PHY:x SIDE:y MODE:z", "IEEE Test Mode", On(Y, {{"z", kTestModes}})},
        {"LINK GET-BANDWIDTH", U, kBare, "Gets link bandwidth", On(kBothTags)},
        {"LINK GET-STATUS", U, kBare, "Get all status information about ethernet link.", On(kBothTags)},
        {"LINK SET-LIMITED-REACH-ENABLE", U, " PHY:x SIDE:y M:m F:f", "Set Limited reach mode",
         On(Y, {{"m", kReachModes}, {"f", kReachKinds}})},
        {"LINK REPLACE-LINE-FAULTS", U, " PHY:x SIDE:y EN:z", "Sets replace line faults", On(Y, {{"z", kOnOff}})},
        {"LINK ENABLE-PAUSE-FRAME-MODE", U, " PHY:x SIDE:y EN:z", "Enables paused link mode", On(Y, {{"z", kOnOff}})},
        {"SYSTEM GET-STATUS", U, kBare, "Gets system status", On(Y)},
        {"SYSTEM SET-LOW-TEMP-WARNING", U, " PHY:x SIDE:y L:a M:b EN:c", "Sets lower temperature",
         On(Y, {{"a", HelpValue("Lower temperature threshold in centigrade")},
                {"b", HelpValue("Lower temperature margin in centigrade, must be +ve")},
                {"c", kOnOff}})},
        {"SYSTEM SET-HIGH-TEMP-WARNING", U, " PHY:x SIDE:y L:a M:b EN:c", "Sets upper temperature",
         On(Y, {{"a", HelpValue("Upper temperature threshold in centigrade")},
                {"b", HelpValue("Upper temperature margin in centigrade, must be +ve")},
                {"c", kOnOff}})},
        {"SYSTEM ENABLE-IEEE-1588", U, " PHY:x SIDE:y EN:z", "Sets 1588 mode", {}, false},
        {"LINK SET-JUMBO-PKT", U, " PHY:x SIDE:y EN:z", "Sets Jumbo packet", On(Y, {{"z", kOnOff}})},
        {"LINK SET-EEE", U, " PHY:x SIDE:y SPD:a M:b A:c", "Sets EEE mode",
         On(Y, {{"a", kEeeSpeeds}, {"b", kEeeModes}, {"c", kUnsignedValue}})},
        {"LINK SET-MS-CONFIG", U, " PHY:x SIDE:y MS:m", "Sets Master/Slave configuration",
         On(Y, {{"m", kMasterSlave}})},
        {"LINK GET-TTL", &kMixedCaseKeys, kBare, "Gets Time to Link (TTL)", On(kBothTags)},
        {"LINK RESET-SW", U, kBare, "Reset phy link.", On(Y)},
        {"PCIE-LINK GET-STATUS", U, " A:x", "Gets status of the PCIe link.", {{"x", kAccessPath}}},
        {"LINK CLEAR-EEE-STAT", U, kBare, "Clear EEE statistics.", On(Y)},
        {"LINK TRIGGER-FAST-RETRAIN", U, kBare, "Force a fast retrain.", On(Y)},
        {"LINK SET-FR-CAPABILITY", U, " PHY:x SIDE:y SPD:z", "Advertises the selected FR capability.",
         On(Y, {{"z", kFastRetrainSpeeds}})},
        {"LINK SET-MDIX", U, " PHY:x SIDE:y MD:m", "Set auto MDI-X or force MDI-X", On(Y, {{"m", kMdix}})},
        {"LINK GET-ADVANCED-STATUS", U, kBare, "Get all status information about ethernet advanced link.",
         On(kCopperTagList)},
        // Keyed by the argument word, not by its placeholder.
        {"LINK SET-SUB-LF-RF-STATUS", U, " PHY:x SIDE:y EN:m", "Enable / Disable Sub LF RF Status",
         On(Y, {{"EN", kOnOff}})},
        {"LINK SET-PCS-LOOPBACK", U, " PHY:x SIDE:y SPD:m", "Set PCS Loopback mode", On(Y, {{"m", kLoopbackCodes}})},
        {"PCIE-LINK PERFORM-EQ", U, kBare, "Performs PCIe equalization using the root complex.", On(N)},
        {"PCIE-LINK RETRAIN", U, kBare, "Retrains PCIe link.", On(N)},
        {"PCIE-LINK SET-ASPM-STATE", U, " PHY:x SIDE:y S:z", "Sets ASPM state.", On(N, {{"z", kAspmStates}})},
        {"PCIE-LINK SET-LINK-SPEED", U, " PHY:x SIDE:y SPD:z", "Sets current PCIe speed.",
         On(N, {{"z", kPcieSpeeds}})},
        {"PCIE-LINK SET-LINK-WIDTH", U, " PHY:x SIDE:y W:z", "Sets PCIe link width.", On(N, {{"z", kPcieWidths}})},
        {"PCIE-RX GET-STATUS", U, " PHY:x SIDE:y L:z", "Gets PCIe Receiver status on selected lane.",
         On(N, {{"z", kEightLanes}})},
        {"PCIE-RX GET-VOM", U, " PHY:x SIDE:y L:z", "Gets PCIe VOM on selected lane.", On(N, {{"z", kEightLanes}})},
        {"PCIE-TX GET-STATUS", U, " PHY:x SIDE:y L:z", "Gets PCIe transmitter status of selected lane.",
         On(N, {{"z", kEightLanes}})},
        {"PCIE-LINK CLEAR-AER-ERRORS", U, " A:x", "Clears AER errors list.", {{"x", kAccessPath}}},
        {"PCIE-LINK CLEAR-PHY-ERRORS", U, " A:x", "Clears PHY errors list", {{"x", kAccessPath}}},
        {"PCIE-LINK DISABLE-LB-ERROR-COUNT", U, " A:x E:y", "Disables leaky bucket error count",
         {{"x", kAccessPath}, {"y", kOnOff}}},
        {"TX SET-TXFFE-FORCE", U, " PHY:x SIDE:y L:a CM1:b C0:c C1:d",
         "Sets forced TXFFE coefficients on selected lane.",
         On(N, {{"a", kLaneZero}, {"b", kPrePostRange}, {"c", kMainRange}, {"d", kPrePostRange}}, kLineText)},
        {"TX SET-PATTERN", U, " PHY:x SIDE:y L:a SPD:b PAT:c", "Sets Speed and Pattern on selected Lane.",
         On(N, {{"a", kLaneZero}, {"b", kSerdesSpeeds}, {"c", kSerdesPatterns}}, kLineText)},
        {"LINK SET-PCS-CONFIG", U, " PHY:x SIDE:y MODE:a FEC:b", "Sets Speed and Mode of Link.",
         On(N, {{"a", kLinkModes}, {"b", kQuenwickNoFec}}, kLineText)},
        {"TX GET-STATUS", U, " PHY:x SIDE:y L:a", "Gets all TX status.", On(kInternalTagList, {{"a", kLaneZero}})},
        {"RX GET-VOM", U, " PHY:x SIDE:y L:a", "Gets RX VOM infortmation.", On(kInternalTagList, {{"a", kLaneZero}})},
        {"SUMMARY GET-STATUS", U, "", "Gets summary of adapter features.", {}, false},
        {"LINK ENABLE-LINK-MANAGEMENT", U, " PHY:x SIDE:y EN:a", "Manages AQ link management.",
         On(kInternalTagList, {{"a", kOnOff}})},
    };
    // The reference stays valid after the call because the table is static; callers get it as
    // const and cannot alter the shared entries.
    return entries;
}

} // namespace

// Hands over only the table, the key and the output text, not the adapter. The answer therefore
// cannot depend on the board: an adapter built without the external PHY still gets the help of the
// copper commands.
u32 Adapter_Quenwick::getHelp(std::string key, std::string &out)
{
    return AnswerSpelledHelp(QuenwickCatalogue(), key, out);
}

std::vector<std::string> QuenwickHelpKeys()
{
    // Taken from the table getHelp searches, so a new entry is listed here without a second edit.
    return HelpKeys(QuenwickCatalogue());
}
